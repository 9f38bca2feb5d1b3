// The navigator bar: ten flat buttons that move through the records of a
// data source's dataset and add, delete, edit, post, cancel and re-read
// them, left to right First, Prior, Next, Last, Insert, Delete, Edit, Post,
// Cancel, Refresh, each a tenth of the bar's width and as high as the bar.
//
// The buttons never take the focus, so a click leaves it where it was; what
// a bound control holds unwritten reaches the record before a move, an
// insert, a post or a refresh. Prior and Next repeat while held down.
//
// Enabled while the dataset is open and: First, Prior not at its start;
// Next, Last not at its end; Insert, Refresh when it can be changed; Delete
// when it can be changed and holds a record; Edit when it can be changed and
// nothing is being edited; Post, Cancel while a record is edited or new.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>

class QToolButton;

namespace kit {

class DataSource;

class DBNavigator : public QWidget {
    Q_OBJECT
    // Delete asks "Delete record?" first.
    Q_PROPERTY(bool ConfirmDelete READ confirmDelete WRITE setConfirmDelete)
    // Buttons show a raised edge only under the pointer.
    Q_PROPERTY(bool Flat READ flat WRITE setFlat)

public:
    enum Button {
        nbFirst,
        nbPrior,
        nbNext,
        nbLast,
        nbInsert,
        nbDelete,
        nbEdit,
        nbPost,
        nbCancel,
        nbRefresh
    };
    Q_ENUM(Button)
    static constexpr int kButtons = 10;

    explicit DBNavigator(QWidget* parent = nullptr);

    DataSource* dataSource() const { return source_; }
    void setDataSource(DataSource* source);

    bool confirmDelete() const { return confirmDelete_; }
    void setConfirmDelete(bool on);
    bool flat() const { return flat_; }
    void setFlat(bool on);

    QToolButton* button(Button which) const { return buttons_[which]; }

    // What a click of the button does, inside the guard.
    void click(Button which);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateGlyphs();
    void updateButtons();
    void run(Button which);

    std::array<QToolButton*, kButtons> buttons_{};
    QPointer<DataSource> source_;
    bool confirmDelete_ = true;
    bool flat_ = false;
};

} // namespace kit
