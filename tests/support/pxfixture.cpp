/*
 * Builds a Paradox table through pxlib: the field list creates the file, then the code page,
 * password and blob file are set on the open document, and each record is packed into one
 * fixed-size row and put. The library reports trouble through a callback that keeps its text in a
 * file-wide string; fail() adds that text to the name of the failed step and throws. The settings
 * come before the first record.
 */
#include "pxfixture.h"

// The library's header declares its C functions without C linkage.
extern "C" {
#include <paradox.h>
}

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace oldtabletest {

namespace {

std::string lastError;

void onError(pxdoc_t*, int, const char* msg, void*) {
    lastError = msg ? msg : "?";
}

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("pxlib: ") + what + ": " + lastError);
}

} // namespace

void writeWithPxlib(const QString& dbPath, const std::vector<PxField>& fields,
                    const std::vector<std::vector<QByteArray>>& records, int codePage,
                    const QByteArray& password) {
    pxdoc_t* doc = PX_new2(onError, nullptr, nullptr, nullptr);
    if (!doc)
        fail("PX_new2");
    // The library takes ownership of the field list and frees it with malloc's free.
    const int n = int(fields.size());
    auto* list = static_cast<pxfield_t*>(std::calloc(size_t(n), sizeof(pxfield_t)));
    for (int i = 0; i < n; ++i) {
        list[i].px_fname = strdup(fields[size_t(i)].name.constData());
        list[i].px_ftype = fields[size_t(i)].type;
        list[i].px_flen = fields[size_t(i)].size;
    }
    const QByteArray path = dbPath.toLocal8Bit();
    if (PX_create_file(doc, list, n, path.constData(), pxfFileTypNonIndexDB) < 0)
        fail("PX_create_file");
    if (PX_set_value(doc, "codepage", float(codePage)) < 0)
        fail("codepage");
    if (!password.isEmpty() && PX_set_parameter(doc, "password", password.constData()) < 0)
        fail("password");
    // Swaps the last two characters, so words.db gets words.MB beside it; this relies on a
    // two-letter extension.
    QByteArray mbPath = path;
    mbPath.replace(mbPath.size() - 2, 2, "MB");
    if (PX_set_blob_file(doc, mbPath.constData()) < 0)
        fail("PX_set_blob_file");

    const int recordSize = PX_get_recordsize(doc);
    QByteArray row(recordSize, '\0');
    for (const auto& values : records) {
        // One buffer serves all the records, so bytes of the previous one would otherwise stay in
        // fields the switch skips.
        row.fill('\0');
        int offset = 0;
        for (int i = 0; i < n; ++i) {
            const PxField& f = fields[size_t(i)];
            // A copy, because the library takes a non-const pointer. Each record needs a value for
            // every field: the index is not checked.
            QByteArray v = values[size_t(i)];
            char* at = row.data() + offset;
            switch (f.type) {
            case pxfAlpha:
                PX_put_data_alpha(doc, at, f.size, v.data());
                break;
            case pxfMemoBLOb:
            case pxfFmtMemoBLOb:
            case pxfBLOb:
                if (PX_put_data_blob(doc, at, f.size, v.data(), int(v.size())) < 0)
                    fail("PX_put_data_blob");
                break;
            case pxfLong:
                // Text that is not a decimal number, the empty one included, is put as 0.
                PX_put_data_long(doc, at, f.size, v.toInt());
                break;
            default:
                break; // left empty
            }
            // Skipped fields move the offset too: sizes 20, 4 and 10 start at 0, 20 and 24.
            offset += f.size;
        }
        if (PX_put_record(doc, row.data()) < 0)
            fail("PX_put_record");
    }
    PX_close(doc);
    PX_delete(doc);
}

} // namespace oldtabletest
