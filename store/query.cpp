// The search view's rows: the answer set of one select, fixed when it runs.

#include "dataset_p.h"
#include "schema.h"
#include "searchplan.h"

#include <QCache>
#include <QHash>
#include <vector>

namespace store {
namespace {

// Serves the answer in one of three shapes that run() picks: whole_ passes positions on to the
// whole table's rows, rowids_ holds ids whose values are fetched when a row is asked for, and
// rows_ holds complete values when the select gives no usable rowid. In the first two, rows this
// program has since written come from pinned_.
class QueryRows final : public RowSource {
public:
    QueryRows(const QString& directory, const QString& sql,
              const QList<QPair<QString, QString>>& params, std::shared_ptr<const SearchPlan> plan)
        : db_(Database::open(directory)), directory_(directory), sql_(sql), params_(params),
          plan_(std::move(plan)) {
        run();
    }

    ~QueryRows() override {
        // The watch's callback captures this, so it must be gone before the object is; 0 means
        // none was registered.
        if (watch_)
            db_->unwatchWrites(watch_);
    }

    qsizetype count() const override {
        if (whole_)
            return whole_->count();
        return byRowid_ ? qsizetype(rowids_->size()) : rows_.size();
    }
    bool empty() const override { return whole_ ? whole_->empty() : count() == 0; }
    qsizetype countAtLeast() const override { return whole_ ? whole_->countAtLeast() : count(); }

    QVariantList row(qsizetype pos) override {
        if (!byRowid_)
            return rows_.at(pos);
        qint64 id = 0;
        if (whole_) {
            const QVariantList values = whole_->row(pos); // reads the order on to pos
            id = whole_->identity(pos);
            // A pinned row goes before the values just read, so a row this program rewrote still
            // shows what it held before the write.
            if (auto it = pinned_.constFind(id); it != pinned_.cend())
                return *it;
            return values;
        }
        id = (*rowids_)[size_t(pos)];
        if (auto it = pinned_.constFind(id); it != pinned_.cend())
            return *it;
        return cachedRow(cache_, id, fields.size(), [&] { return fetch(id); });
    }

    void reload() override { run(); }

private:
    void run() {
        Statement st = db_->prepareOnce(sql_);
        if (!st.readOnly())
            throw db_->error(QStringLiteral("the search view takes only a select statement"));
        for (const auto& [name, text] : params_)
            st.bind(name, text);

        const int columns = st.columnCount();
        const QString table = columns > 0 ? st.tableName(0) : QString();
        // An answer goes by rowid when its first column is a table's rowid and each further column
        // comes unaltered from that same table: SELECT rowid, Kelime qualifies, while SELECT
        // rowid, upper(Kelime) does not, as an expression has no origin column.
        bool byRowid = !table.isEmpty() &&
                       st.originName(0).compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0;
        for (int c = 1; byRowid && c < columns; ++c)
            byRowid = st.tableName(c) == table && !st.originName(c).isEmpty();

        QStringList names;
        QList<int> widths;
        QString fetchSql;
        if (byRowid && columns == 1) {
            fetchSql =
                QStringLiteral("SELECT * FROM %1 WHERE rowid = ?1").arg(quoteIdentifier(table));
            // Prepared for its column names and declared sizes alone and never stepped; a select
            // of the bare rowid shows every column of the table.
            const Statement f = db_->prepare(fetchSql);
            for (int c = 0; c < f.columnCount(); ++c) {
                names << f.columnName(c);
                widths << declaredSize(f.declaredType(c));
            }
        } else {
            QStringList origins;
            // Starts past the rowid, which is not shown as a field. Names keep the select's alias
            // while the fetch needs the stored column: for Kelime AS k the field is k and the
            // fetch reads Kelime.
            for (int c = byRowid ? 1 : 0; c < columns; ++c) {
                names << st.columnName(c);
                widths << declaredSize(st.declaredType(c));
                origins << quoteIdentifier(st.originName(c));
            }
            if (byRowid) {
                // Both texts go in through one arg call, so a column name that itself contains %2
                // is not taken for the second placeholder.
                fetchSql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                               .arg(origins.join(QLatin1String(", ")), quoteIdentifier(table));
            }
        }

        std::shared_ptr<const std::vector<qint64>> kept;
        std::vector<qint64> rowids;
        QList<QVariantList> rows;
        whole_.reset();
        // With a plan the select is not stepped: it has only supplied its table and columns, so
        // the plan must stand for the same answer as sql_.
        if (byRowid && columns == 1 && plan_) {
            kept = plan_->rowids(*db_);
            if (!kept)
                // The whole table in order, as the entry view reads it: a
                // screenful and the count at once, the rest as it is asked
                // for, whatever the table's size.
                whole_ = openTableRows(directory_, QLatin1String(kTableFile), QString());
        } else {
            while (st.step()) {
                if (byRowid) {
                    rowids.push_back(st.int64(0));
                } else {
                    QVariantList values;
                    values.reserve(columns);
                    for (int c = 0; c < columns; ++c)
                        values << st.value(c);
                    rows << values;
                }
            }
        }

        fields = names;
        sizes = widths;
        byRowid_ = byRowid;
        fetchSql_ = fetchSql;
        rowids_ =
            kept ? std::move(kept) : std::make_shared<const std::vector<qint64>>(std::move(rowids));
        rows_ = std::move(rows);
        pinned_.clear();
        cache_.clear();
        // Registered once and kept over reloads, and last, since a constructor that throws runs no
        // destructor to take the watch off.
        if (byRowid_ && !watch_)
            watch_ = db_->watchWrites([this](qint64 id) { pin(id); });
    }

    QVariantList fetch(qint64 id) const {
        Statement st = db_->prepare(fetchSql_);
        st.bind(1, id);
        QVariantList values;
        if (st.step()) {
            for (int c = 0; c < st.columnCount(); ++c)
                values << st.value(c);
        } else {
            values = QVariantList(fields.size()); // gone: blank
        }
        return values;
    }

    // Before this program writes a row, keep what the answer set holds of it.
    // A row outside the answer is kept too: one read, where looking it up
    // would walk an answer of up to every word.
    void pin(qint64 id) {
        // Only the first write counts: for a value changed from a to b and then to c, the second
        // call would fetch b, so the kept a must stay.
        if (!pinned_.contains(id))
            pinned_.insert(id, fetch(id));
    }

    std::shared_ptr<Database> db_;
    QString directory_;
    std::unique_ptr<RowSource> whole_; // the whole table's order, read as asked
    QString sql_;
    QList<QPair<QString, QString>> params_;
    std::shared_ptr<const SearchPlan> plan_;
    bool byRowid_ = false;
    QString fetchSql_;
    std::shared_ptr<const std::vector<qint64>> rowids_ =
        std::make_shared<const std::vector<qint64>>(); // shared with the connection's kept order
    QList<QVariantList> rows_;
    QHash<qint64, QVariantList> pinned_;
    QCache<qint64, QVariantList> cache_{512};
    int watch_ = 0;
};

} // namespace

// The plan may be null, and is used only when the select returns nothing but a rowid.
std::unique_ptr<RowSource> openQueryRows(const QString& directory, const QString& sql,
                                         const QList<QPair<QString, QString>>& params,
                                         std::shared_ptr<const SearchPlan> plan) {
    return std::make_unique<QueryRows>(directory, sql, params, std::move(plan));
}

} // namespace store
