// Fuzz runner over the search window itself: each input is a text put into
// the search box (fuzz_search's decoding), in one mode or the other (byte
// counts alternate), which runs Edit1Change as typing does. The window must
// show no error box, and its status line and list must be what the plain
// LIKE rule gives for the lower-cased text: nothing for fewer than two
// characters, else every matching word in order and their count.
//
// The window finds its word table in Data beside the executable, so the
// runner makes that directory beside itself at start and removes it at the
// end. Standalone only (FUZZ_STANDALONE); run offscreen.
#include "runner.h"
#include "searchtable.h"
#include "store/datadir.h"
#include "store/error.h"
#include "store/textrules.h"
#include "ui/kit/guard.h"
#include "ui/kit/statusbar.h"
#include "ui/search/ara_form.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <cstdio>
#include <memory>

namespace {

const QString kCount = QStringLiteral("Listelenen Kayıt  : ");

struct Fixture {
    fuzztable::SearchTable table{store::dataDirectory()};
    std::unique_ptr<Tara_form> form;
    QStringList errors;
    QLineEdit* edit = nullptr;
    QAbstractItemModel* list = nullptr;
    kit::StatusBar* status = nullptr;

    Fixture() {
        kit::setErrorHandler([this](const QString& m) { errors << m; });
        form = std::make_unique<Tara_form>();
        form->created();
        edit = form->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        list = form->findChild<QTableView*>(QStringLiteral("DBGrid2"))->model();
        status = form->findChild<kit::StatusBar*>(QStringLiteral("StatusBar1"));
    }
};

std::unique_ptr<Fixture> g_fixture;

bool runOne(const QByteArray& input) {
    Fixture& f = *g_fixture;
    const auto* data = reinterpret_cast<const uint8_t*>(input.constData());
    const int mode = int(input.size() % 2);
    f.form->setTag(mode);
    f.errors.clear();
    const QString typed = fuzztable::typedText(data, size_t(input.size()));
    if (f.edit->text() == typed)
        f.edit->clear(); // so that setting it is a change
    f.edit->setText(typed);

    // What the box holds may differ from what was put in (its length limit).
    const QString text = store::asciiLower(f.edit->text());
    QStringList expected;
    QString count = QStringLiteral("0");
    if (text.toUcs4().size() >= 2 || text == QLatin1String("*")) {
        const fuzztable::Rows rows = f.table.reference(text, mode);
        for (const qint64 id : rows.ids)
            expected << f.table.word(id);
        count = QString::number(rows.ids.size());
    }
    QStringList listed;
    for (int r = 0; r < f.list->rowCount(); ++r)
        listed << f.list->index(r, 0).data().toString();
    const QString shown = f.status->panelText(0);
    if (f.errors.isEmpty() && listed == expected && shown == kCount + count)
        return true;
    std::fprintf(stderr,
                 "mode %d, text %s\n  error boxes: %s\n  status: %s (expected %s)\n"
                 "  listed %lld words, expected %lld\n",
                 mode, text.left(200).toUtf8().toPercentEncoding(" %*_'\"").constData(),
                 qPrintable(f.errors.join(QStringLiteral(" / ")).left(300)), qPrintable(shown),
                 qPrintable(count), static_cast<long long>(listed.size()),
                 static_cast<long long>(expected.size()));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString data = store::dataDirectory();
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    int status = 1;
    try {
        g_fixture = std::make_unique<Fixture>();
        status = fuzz::runnerMain(argc, argv,
                                  {"fuzz_search_window", QStringLiteral(FUZZ_CORPUS "/search"),
                                   QStringLiteral(FUZZ_CORPUS "/search.dict"), 4096, runOne});
    } catch (const store::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    g_fixture.reset();
    QDir(data).removeRecursively();
    return status;
}
