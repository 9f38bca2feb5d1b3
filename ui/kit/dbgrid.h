// The data-bound grid: the records of a data source's dataset, one row per
// record and one column per listed field, whose current row is the dataset's
// current record both ways: moving in the grid moves the dataset, and a move
// of the dataset moves the grid.
//
// Options (the set named by the description):
//   dgIndicator     a narrow column at the left marks the current row: a
//                   triangle while browsing, an I-beam while editing, an
//                   asterisk on a new record
//   dgTitles        a title row with the field names
//   dgRowLines, dgColLines   lines between rows, between columns
//   dgRowSelect     whole rows are selected; Left and Right act as Up and Down;
//                   no cell is edited
//   dgAlwaysShowSelection    the current row stays highlighted without focus
//                   (otherwise only while the grid has the focus)
//   dgEditing       cells can be edited and records added (Insert, Down on the
//                   last row) and deleted (Ctrl+Delete), when the dataset can
//                   be changed
//   dgConfirmDelete Ctrl+Delete asks "Delete record?" first (with the cell
//                   editor open too; the editor never takes the key)
//   dgCancelOnExit  leaving the grid for another control of the window drops a
//                   new record nothing was typed into
//   dgTabs          Tab moves between cells instead of leaving the grid
//   dgColumnResize  columns can be resized in the title row
// dgAlwaysShowEditor and dgMultiSelect are accepted and have no effect.
//
// Keys: Up, Down, Page Up, Page Down, Home, End, Ctrl+Home, Ctrl+End move the
// record (Ctrl+Up and Ctrl+Down to the top and bottom visible row). With
// editing: typing opens the cell editor with the whole text selected, so the
// character replaces it; F2 opens it; Enter writes the cell into the record
// and opens or closes the editor; Escape drops the cell's change or, when it
// holds none, cancels the record. Enter without editing is left to the
// window, which gives it to its default button.
//
// Every column is as wide as its field's display width: the field size in
// characters (20 when the field declares none), each the width of "0" in the
// grid's font, plus 4 pixels. The scroll bar and the wheel move the view; the
// current record follows when it would leave the visible rows. A record the
// dataset found by a locate shows in the middle row; another jump made
// elsewhere (the navigator's First or Last) scrolls the same way.
//
// Over a long list the view is given only a window of the rows (the rows in
// sight, DatasetModel); the scroll bar then counts records, not the view's
// rows, and moving it moves the window.
#pragma once

#include <QAbstractItemDelegate>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <functional>

namespace store {
class Dataset;
}

namespace kit {

class DataSource;
class DatasetModel;
class CellEditor;

class DBGrid : public QTableView {
    Q_OBJECT

public:
    enum Option {
        dgEditing = 0x1,
        dgAlwaysShowEditor = 0x2,
        dgTitles = 0x4,
        dgIndicator = 0x8,
        dgColumnResize = 0x10,
        dgColLines = 0x20,
        dgRowLines = 0x40,
        dgTabs = 0x80,
        dgRowSelect = 0x100,
        dgAlwaysShowSelection = 0x200,
        dgConfirmDelete = 0x400,
        dgCancelOnExit = 0x800,
        dgMultiSelect = 0x1000,
    };
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

    // The mark in the indicator column's current row.
    enum class Mark { None, Browse, Edit, Insert };

private:
    Q_PROPERTY(Options Options READ options WRITE setOptions)
    // The fields shown, one column each, by name ("Kelime").
    Q_PROPERTY(QStringList Columns READ columns WRITE setColumns)

public:
    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    DataSource* dataSource() const { return source_; }
    void setDataSource(DataSource* source);
    // A grid built hidden over a view that may be large shows no rows until
    // it is first shown: the view is then not counted before anyone can see
    // it.
    void holdUntilShown();

    Options options() const { return options_; }
    void setOptions(Options options);

    QStringList columns() const;
    void setColumns(const QStringList& fields);

    Mark indicatorMark() const;
    // Rows that fit whole in the view.
    int visibleRowCount() const;
    // The first row in view, as a record of the dataset.
    int topRow() const;

    // Cells can be edited: dgEditing without dgRowSelect, on a dataset that
    // can be changed.
    bool canEditCells() const;
    // The cell editor is open.
    bool editorMode() const;
    // The open editor's text differs from the record's.
    bool editorModified() const;
    QWidget* cellEditor() const;

    // Writes the cell editor's changed text into the record (not posted).
    // Throws what the dataset throws.
    void updateData();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyboardSearch(const QString& search) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    friend class GridDelegate;

    store::Dataset* dataSet() const;
    bool canChangeRecords() const;
    bool focusInside() const;
    QString fieldOfColumn(int column) const;

    void applyOptions();
    void applyMetrics(bool force);
    void updateEditTriggers();
    void followCurrent();
    void followState();
    void keepCurrentInView();
    void placeRow(int row);
    void centreCurrent();
    void keepPlaceInView();
    // The record at the top of the view: the scroll bar's value, or in a
    // window the window's place.
    void setTopRow(int top);
    // Places a window's rows, the scroll bar and the view's current row for
    // a record at the top.
    void applyTop(int top);
    void syncScrollBar();
    void ensureRowVisible(int row);
    void fitWindow();
    void keepEditedText(int first, int rows);
    void focusChanged(QWidget* old, QWidget* now);
    void leaveGrid();

    // Runs a dataset operation the way every key does: pending texts are
    // written into the record first and the cell editor closes.
    void act(const std::function<void()>& operation);
    // What the grid's keys do (the table in gridkeys.cpp).
    void priorRow();
    void nextRow();
    void toTopRow();
    void toBottomRow();
    void toFirstRow();
    void toLastRow();
    void movePage(int direction);
    void pageUp();
    void pageDown();
    void insertRow();
    void editCell();
    bool selectsRows() const;
    bool wholeRows() const;
    void enterKey();
    void escapeKey();
    void deleteKey();
    // The cell editor, opened by a key typed into it or by none.
    void openCellEditor(QKeyEvent* typed);
    void closeCellEditor();
    void reloadCellEditor();

    QPointer<DataSource> source_;
    DatasetModel* model_;
    bool shown_ = false; // shown at least once
    Options options_;
    QPointer<CellEditor> editor_;
    QList<int> autoWidths_;
    int syncing_ = 0;
    int keepOffset_ = -1;  // the current row's place in view to keep across a move
    int lastRow_ = -1;     // the current row before the dataset moved
    bool ownMove_ = false; // the grid itself is moving the dataset
    int zeroWidth_ = 0;
    int top_ = 0;       // in a window: the record at the top of the view
    int column_ = 0;    // the current column, kept while the row is out of the window
    int placing_ = 0;   // the grid itself is setting the scroll bar or the window
    int holdPlace_ = 0; // a move of the window is writing the cell editor's text
    bool wasWindowed_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DBGrid::Options)

} // namespace kit
