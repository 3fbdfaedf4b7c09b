// The walk of Steam's binary shortcuts.vdf and the edit of one shortcut's launch options: the walk
// never reads outside the bytes and gives ranges that hold the values it gives; an edit changes
// only the chosen value's bytes or refuses, and refuses only for one of its reasons; the edited
// file walks to the same shortcuts with only that value changed, and editing the old value back
// gives the original bytes.
//
// Input: one byte, the length of the value to write (255: take the key out), one byte choosing the
// shortcut, the value's bytes, then the file's bytes.

#include "FuzzCheck.h"

#include "steam/ShortcutsFile.h"

#include <optional>

namespace {

void checkRanges(QByteArrayView bytes, const ShortcutsFile &walked)
{
    for (const Shortcut &shortcut : walked.shortcuts) {
        FUZZ_CHECK(shortcut.begin >= 0 && shortcut.begin < shortcut.closing &&
                       shortcut.closing < bytes.size() && bytes[shortcut.closing] == '\x08' &&
                       bytes[shortcut.begin] == '\x00',
                   QStringLiteral("shortcut %1 at %2..%3")
                       .arg(shortcut.key)
                       .arg(shortcut.begin)
                       .arg(shortcut.closing));
        for (const ShortcutValue *value : {&shortcut.appIdValue, &shortcut.name, &shortcut.exe,
                                           &shortcut.startDir, &shortcut.icon, &shortcut.launchOptions}) {
            if (!value->present())
                continue;
            FUZZ_CHECK(shortcut.begin < value->elementBegin && value->elementBegin < value->begin &&
                           value->begin <= value->end && value->end <= shortcut.closing &&
                           bytes.sliced(value->begin, value->end - value->begin) == value->bytes,
                       QStringLiteral("a value of shortcut %1 at %2..%3")
                           .arg(shortcut.key)
                           .arg(value->begin)
                           .arg(value->end));
        }
        if (shortcut.hasAppId)
            FUZZ_CHECK(shortcut.appIdValue.bytes.size() == 4, QString());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype length = data[0] == 255 ? 0 : data[0];
    const bool removing = data[0] == 255;
    if (qsizetype(size) < 2 + length)
        return 0;
    const unsigned choice = data[1];
    const std::optional<QByteArray> value =
        removing ? std::nullopt : std::optional(QByteArray(reinterpret_cast<const char *>(data + 2), length));
    const QByteArrayView bytes(reinterpret_cast<const char *>(data + 2 + length),
                               qsizetype(size) - 2 - length);

    const ShortcutsFile walked = walkShortcuts(bytes);
    FUZZ_CHECK(walked.walked() == (walked.errorOffset < 0), walked.error);
    FUZZ_CHECK(walked.errorOffset <= bytes.size(), walked.error);
    checkRanges(bytes, walked);
    if (walked.shortcuts.isEmpty())
        return 0;
    const Shortcut &target = walked.shortcuts[choice % unsigned(walked.shortcuts.size())];
    if (!target.hasAppId)
        return 0;

    QString error;
    const std::optional<QByteArray> edited = editShortcutLaunchOptions(bytes, target.appId, value, &error);
    int sameId = 0;
    for (const Shortcut &shortcut : walked.shortcuts)
        sameId += shortcut.hasAppId && shortcut.appId == target.appId;
    const bool mayEdit = walked.walked() && sameId == 1 && target.launchOptionsKeys <= 1 &&
                         (target.launchOptionsKeys == 0 || target.launchOptions.present()) &&
                         !(value && value->contains('\0'));
    FUZZ_CHECK(edited.has_value() == mayEdit,
               QStringLiteral("edited: %1, error: %2").arg(edited.has_value()).arg(error));
    if (!edited) {
        FUZZ_CHECK(!error.isEmpty(), QString());
        return 0;
    }

    // Only the value's bytes (or its whole element) changed.
    const ShortcutValue &old = target.launchOptions;
    QByteArray expected;
    if (old.present() && value)
        expected = bytes.first(old.begin).toByteArray() + *value + bytes.sliced(old.end).toByteArray();
    else if (old.present())
        expected = bytes.first(old.elementBegin).toByteArray() + bytes.sliced(old.end + 1).toByteArray();
    else if (value)
        expected = bytes.first(target.closing).toByteArray() + QByteArray("\x01LaunchOptions\x00", 15) +
                   *value + '\0' + bytes.sliced(target.closing).toByteArray();
    else
        expected = bytes.toByteArray();
    FUZZ_CHECK(*edited == expected, QStringLiteral("the edit changed other bytes"));

    const ShortcutsFile again = walkShortcuts(*edited);
    FUZZ_CHECK(again.walked() && again.shortcuts.size() == walked.shortcuts.size(), again.error);
    checkRanges(*edited, again);

    // Back again: the old value, or no key when there was none. (A key taken out comes back at the
    // shortcut's end, so that way round only the walk is compared.)
    if (old.present() && !value)
        return 0;
    const std::optional<QByteArray> back = editShortcutLaunchOptions(
        *edited, target.appId, old.present() ? std::optional(old.bytes) : std::nullopt, &error);
    FUZZ_CHECK(back && *back == bytes, QStringLiteral("editing back gave other bytes: %1").arg(error));
    return 0;
}
