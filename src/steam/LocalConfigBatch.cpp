// editLaunchOptionsBatch: many edits of one localconfig.vdf text at the cost of about one.
//
// The result must be exactly that of editLaunchOptions applied change after change. Each of those
// calls reads the whole text again: it finds the "apps" block and the app's block, checks the
// structure with a parser from the start of the file, edits, and checks the edited text again.
// Here the text is read once into a model of what those steps depend on, each change is decided
// and recorded on the model, and the text is put together once at the end.
//
// The model answers only for a text in which every one of those steps is predictable: inside the
// "apps" block the text is plain key-value structure (keys, then a quoted value or a block), every
// string closes, braces inside strings pair up among themselves and never follow something that
// looks like an app key, every "LaunchOptions" the patterns find is a real key with a real value,
// and the text is valid UTF-16. In such a text brace counting and a parser agree on every block, so
// the structure checks pass, every entry is delimitable, and an edit that keeps those properties
// keeps them for the next change. Whatever the model cannot vouch for (a text that is not like
// that, an app id that is not a decimal number, a value that would break one of the properties, an
// "apps" block that might stop being the largest one) goes through editLaunchOptions itself on the
// text as it stands, and the model is built anew from its result.

#include "steam/LocalConfigReader.h"
#include "steam/LocalConfigWriter.h"
#include "steam/VdfText.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QStringEncoder>

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const QString launchOptionsKey = QStringLiteral("\"LaunchOptions\"");
const QLatin1StringView launchOptionsWord("LaunchOptions");

bool isKeyWord(QStringView s, bool anyCase)
{
    return anyCase ? equalsAnyCase(s, launchOptionsWord) : s == launchOptionsWord;
}

// Valid UTF-16: the patterns of the single edit do not match on text that is not.
bool isValidUtf16(QStringView s)
{
    const char16_t *p = s.utf16();
    const char16_t *end = p + s.size();
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi16(short(0xF800));
    const __m128i surrogate = _mm_set1_epi16(short(0xD800));
    for (; end - p >= 8; p += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(chunk, mask), surrogate)))
            break;
    }
#endif
    return QStringView(p, end).isValidUtf16();
}

// Whether the string, with its opening and closing quote, makes the entry pattern match where no
// entry is: the patterns look for the quoted key, which an escaped quote in front of the word
// "LaunchOptions" at the string's end also gives.
bool fakesKey(QStringView string, bool anyCase)
{
    const qsizetype n = string.size();
    const qsizetype word = launchOptionsWord.size();
    return n >= word + 3 && string[n - word - 2] == u'"' &&
           isKeyWord(string.mid(n - word - 1, word), anyCase);
}

// Whether the braces of a line written as a value are harmless (see bracesHarmless); the values of
// the model's text all are.
bool lineBracesHarmless(const QString &line)
{
    return bracesHarmless(QString(QLatin1Char('"') + line + QLatin1Char('"')));
}

// Whether a line written as a value keeps the text one that the model can answer for.
bool lineKeepsModel(const QString &line, bool anyCase)
{
    const QString string = QLatin1Char('"') + line + QLatin1Char('"');
    return isValidUtf16(line) && !isKeyWord(line, anyCase) && !fakesKey(string, anyCase) &&
           bracesHarmless(string);
}

// The current value of one "LaunchOptions" entry.
struct Value
{
    const QString *line = nullptr; // set by a change; null: the base text's own value
    qsizetype length = 0;
    BraceCount braces;

    static Value of(const QString &line) { return {&line, line.size(), countBraces(line)}; }
};

struct Entry
{
    qsizetype at;              // in the base text: the key's opening quote, or where an inserted entry goes
    qsizetype valueStart = -1; // the base text's value, [valueStart, valueEnd); -1 for an inserted entry
    qsizetype valueEnd = -1;
    QStringView indent; // an inserted entry's indentation
    Value value;
};

struct Block
{
    qsizetype open;
    qsizetype close;
    bool indentFound;   // the block's '{', a line feed, white space and a key's quote
    QStringView indent; // that white space
};

struct NewBlock
{
    QString appId;
    Value value;
};

class Model
{
public:
    // Reads the text; false when the model cannot answer for it.
    bool build(QString text, const QSet<QString> &appIds);
    // Decides one change: true when decided (applied, or refused with *error set); false when only
    // editLaunchOptions on the current text can tell.
    bool decide(const LaunchOptionsChange &change, QString *error);
    QString text() const;
    QByteArray utf8() const; // text().toUtf8(), without the text in between

private:
    bool unchanged() const;
    qsizetype textSize() const;
    template <typename Append>
    void assemble(Append &&append) const;
    bool buildInside(const QSet<QString> &appIds);
    bool buildFallbackRule();
    bool keepsWinning(qsizetype newSize) const;
    QString newBlockText(const NewBlock &block) const;

    QString base;
    bool noApps = false;
    BlockSpan apps;
    bool anyCase = false;
    qsizetype size = 0;           // the "apps" block's close minus open, now
    qsizetype largestBefore = -1; // in the fallback rule: the largest candidate before it, after it
    qsizetype largestAfter = -1;
    QString firstIndent; // the tabs of the first app-id line inside the "apps" block
    std::vector<Entry> entries;
    QHash<QString, Block> blocks; // the first block of each wanted app id
    QList<NewBlock> newBlocks;    // in the order of insertion; the last one lies first in the text
    QHash<QString, qsizetype> newBlockOf;
};

bool Model::build(QString text, const QSet<QString> &appIds)
{
    base = std::move(text);
    noApps = false;
    entries.clear();
    blocks.clear();
    newBlocks.clear();
    newBlockOf.clear();
    const AppsBlock located = locateAppsBlock(base);
    if (located.span.open < 0) {
        noApps = true; // every change is refused, and the text never changes
        return true;
    }
    apps = located.span;
    anyCase = located.atSteamPath;
    size = apps.close - apps.open;
    if (!anyCase && !buildFallbackRule())
        return false;
    if (!isValidUtf16(QStringView(base).mid(apps.open, apps.close - apps.open + 1)))
        return false;
    return buildInside(appIds);
}

// Without Steam's path the "apps" block is the largest one keyed "apps", which it must stay, and
// the structure check reads the text from its start: up to the "apps" block it must see what the
// patterns saw, its key as a key and its '{' as a brace.
bool Model::buildFallbackRule()
{
    const QStringView view(base);
    bool expectKey = true;
    VdfToken key;
    qsizetype depth = 0;
    for (qsizetype i = 0;;) {
        const VdfToken token = nextVdfToken(view, i);
        if (token.kind == VdfToken::End || token.start > apps.open ||
            (token.kind == VdfToken::String && token.end < 0) ||
            (token.kind == VdfToken::Close && depth-- == 0))
            return false;
        if (token.start == apps.open) {
            if (token.kind != VdfToken::Open || key.kind != VdfToken::String ||
                view.mid(key.start, key.end - key.start) != u"\"apps\"")
                return false;
            break;
        }
        if (token.kind == VdfToken::String) {
            key = expectKey ? token : VdfToken();
            expectKey = !expectKey;
        } else if (token.kind == VdfToken::Bare) {
            key = VdfToken();
            expectKey = !expectKey;
        } else {
            depth += token.kind == VdfToken::Open ? 1 : 0;
            key = VdfToken();
            expectKey = true;
        }
        i = token.end;
    }
    // Every other candidate keeps its span: those inside the "apps" block are smaller, and no edit
    // reaches those outside it.
    for (qsizetype from = 0; (from = view.indexOf(u"\"apps\"", from)) >= 0; ++from) {
        qsizetype brace = from + 6;
        while (brace < view.size() && isVdfSpace(view[brace]))
            ++brace;
        if (brace >= view.size() || view[brace] != u'{' || brace == apps.open)
            continue;
        const qsizetype close = matchingBrace(base, brace);
        if (close < 0 || (brace > apps.open && brace < apps.close))
            continue;
        qsizetype &largest = brace < apps.open ? largestBefore : largestAfter;
        largest = std::max(largest, close - brace);
    }
    return true;
}

bool Model::keepsWinning(qsizetype newSize) const
{
    return anyCase || (newSize > largestBefore && newSize >= largestAfter);
}

// Reads the "apps" block token by token and records its entries and the wanted apps' blocks.
bool Model::buildInside(const QSet<QString> &appIds)
{
    const QStringView view(base);
    const char16_t *data = view.utf16();
    const char16_t *textEnd = data + view.size();
    qsizetype brace = nextBrace(data + apps.open + 1, textEnd) - data; // the next brace character
    struct Open
    {
        qsizetype open;
        const QString *appId; // the wanted app whose first block this is, or null
    };
    QList<Open> stack;
    QHash<QString, qsizetype> pendingClose;
    bool expectKey = true;
    VdfToken key;
    for (qsizetype i = apps.open + 1; i >= 0;) {
        const VdfToken token = nextVdfToken(view, i);
        if (token.start > apps.close)
            return false;
        switch (token.kind) {
        case VdfToken::End:
        case VdfToken::Bare:
            return false;
        case VdfToken::String: {
            if (token.end < 0 || token.end > apps.close)
                return false;
            const QStringView string = view.mid(token.start, token.end - token.start);
            if (brace < token.end) {
                if (!bracesHarmless(string))
                    return false;
                brace = nextBrace(data + token.end, textEnd) - data;
            }
            if (fakesKey(string, anyCase))
                return false;
            const QStringView content = string.mid(1, string.size() - 2);
            if (expectKey) {
                key = token;
            } else {
                if (isKeyWord(content, anyCase))
                    return false; // a value that the entry pattern takes for a key
                const QStringView keyContent = view.mid(key.start + 1, key.end - key.start - 2);
                if (isKeyWord(keyContent, anyCase)) {
                    // A value on a line of its own could become or stop being an app-id line.
                    qsizetype before = token.start - 1;
                    while (before > key.end && view[before] == u'\t')
                        --before;
                    if (before < token.start - 1 && view[before] == u'\n')
                        return false;
                    Entry entry{key.start, token.start + 1, token.end - 1, {}, {}};
                    entry.value.length = content.size();
                    entry.value.braces = countBraces(content);
                    entries.push_back(entry);
                }
                key = VdfToken();
            }
            expectKey = !expectKey;
            i = token.end;
            break;
        }
        case VdfToken::Open: {
            if (expectKey)
                return false; // a block without a key
            const QStringView id = appKeyBefore(view, token.start);
            const QStringView keyContent = view.mid(key.start + 1, key.end - key.start - 2);
            if (!id.isEmpty() && id.data() != keyContent.data())
                return false; // the pattern sees a key that the parser does not
            const QString *wanted = nullptr;
            if (!id.isEmpty()) {
                const auto found = appIds.constFind(id.toString());
                if (found != appIds.cend() && !blocks.contains(*found) && !pendingClose.contains(*found))
                    wanted = &*found;
            }
            if (wanted)
                pendingClose.insert(*wanted, token.start);
            stack.append({token.start, wanted});
            brace = nextBrace(data + token.end, textEnd) - data;
            key = VdfToken();
            expectKey = true;
            i = token.end;
            break;
        }
        case VdfToken::Close:
            if (!expectKey)
                return false; // a key without a value
            brace = nextBrace(data + token.end, textEnd) - data;
            if (stack.isEmpty()) {
                if (token.start != apps.close)
                    return false;
                i = -1; // the end of the "apps" block
                break;
            }
            {
                const Open top = stack.takeLast();
                if (top.appId) {
                    // What the block-indentation pattern \{\n(\s*)" finds at the block's start.
                    Block block{top.open, token.start, false, {}};
                    if (top.open + 1 < token.start && view[top.open + 1] == u'\n') {
                        qsizetype quote = top.open + 2;
                        while (quote < token.start && isVdfSpace(view[quote]))
                            ++quote;
                        if (quote < token.start && view[quote] == u'"') {
                            block.indentFound = true;
                            block.indent = view.mid(top.open + 2, quote - top.open - 2);
                        }
                    }
                    blocks.insert(*top.appId, block);
                    pendingClose.remove(*top.appId);
                }
            }
            i = token.end;
            break;
        }
    }
    // The indentation of a new block: that of the first app-id line (a line feed, tabs, a quoted
    // number) inside the "apps" block, or five tabs.
    firstIndent = QStringLiteral("\t\t\t\t\t");
    for (qsizetype line = view.indexOf(u'\n', apps.open); line >= 0 && line < apps.close;
         line = view.indexOf(u'\n', line + 1)) {
        qsizetype p = line + 1;
        while (p < apps.close && view[p] == u'\t')
            ++p;
        if (p == line + 1 || p >= apps.close || view[p] != u'"')
            continue;
        qsizetype q = p + 1;
        while (q < apps.close && view[q].unicode() >= u'0' && view[q].unicode() <= u'9')
            ++q;
        if (q > p + 1 && q < apps.close && view[q] == u'"') {
            firstIndent = view.mid(line + 1, p - line - 1).toString();
            break;
        }
    }
    return true;
}

bool Model::decide(const LaunchOptionsChange &change, QString *error)
{
    const QString &appId = change.appId;
    const QString &line = change.launchOptions;
    if (!isStorableLaunchOptions(line)) {
        *error = unstorableLaunchOptionsError();
        return true;
    }
    if (noApps) {
        *error = noAppsBlockError();
        return true;
    }
    if (!isAsciiNumber(appId))
        return false;
    const Value value = Value::of(line);

    // A block inserted by an earlier change: it holds one entry.
    if (const auto it = newBlockOf.constFind(appId); it != newBlockOf.cend()) {
        NewBlock &block = newBlocks[*it];
        if ((value.braces.opening != block.value.braces.opening ||
             value.braces.closing != block.value.braces.closing) &&
            !lineBracesHarmless(line)) {
            *error = braceCountChangedError();
            return true;
        }
        const qsizetype newSize = size + value.length - block.value.length;
        if (!lineKeepsModel(line, anyCase) || !keepsWinning(newSize))
            return false;
        block.value = value;
        size = newSize;
        return true;
    }

    const auto found = blocks.constFind(appId);
    if (found == blocks.cend()) {
        // A new block as the first child of the "apps" block.
        if (!lineKeepsModel(line, anyCase))
            return false;
        newBlockOf.insert(appId, newBlocks.size());
        newBlocks.append({appId, value});
        size += newBlockText(newBlocks.last()).size();
        return true;
    }

    const Block &block = *found;
    const auto first = std::lower_bound(entries.begin(), entries.end(), block.open,
                                        [](const Entry &e, qsizetype at) { return e.at < at; });
    auto last = first;
    while (last != entries.end() && last->at < block.close)
        ++last;
    if (first == last) {
        // No entry: a new first key line, indented like the key it goes in front of.
        if (!block.indentFound) {
            *error = indentationError(appId);
            return true;
        }
        if ((value.braces.opening || value.braces.closing) && !lineBracesHarmless(line)) {
            *error = braceCountChangedError();
            return true;
        }
        Entry entry{block.open + 2, -1, -1, block.indent, value};
        const qsizetype newSize = size + block.indent.size() + launchOptionsKey.size() + 5 + value.length;
        if (!lineKeepsModel(line, anyCase) || !keepsWinning(newSize))
            return false;
        entries.insert(first, entry);
        size = newSize;
        return true;
    }

    // Every entry of the block gets the value.
    qsizetype opening = 0, closing = 0, newSize = size;
    for (auto e = first; e != last; ++e) {
        opening += value.braces.opening - e->value.braces.opening;
        closing += value.braces.closing - e->value.braces.closing;
        newSize += value.length - e->value.length;
    }
    if ((opening || closing) && !lineBracesHarmless(line)) {
        *error = braceCountChangedError();
        return true;
    }
    if (!lineKeepsModel(line, anyCase) || !keepsWinning(newSize))
        return false;
    for (auto e = first; e != last; ++e)
        e->value = value;
    size = newSize;
    return true;
}

QString Model::newBlockText(const NewBlock &block) const
{
    const QString &indent = firstIndent;
    return QLatin1Char('\n') + indent + QLatin1Char('"') + block.appId + QStringLiteral("\"\n") + indent +
           QStringLiteral("{\n") + indent + QLatin1Char('\t') + launchOptionsKey + QStringLiteral("\t\t\"") +
           *block.value.line + QStringLiteral("\"\n") + indent + QLatin1Char('}');
}

bool Model::unchanged() const
{
    return noApps || (newBlocks.isEmpty() && std::none_of(entries.begin(), entries.end(),
                                                          [](const Entry &e) { return e.value.line; }));
}

template <typename Append>
void Model::assemble(Append &&append) const
{
    const QStringView view(base);
    qsizetype copied = apps.open + 1;
    append(view.left(copied));
    for (auto it = newBlocks.crbegin(); it != newBlocks.crend(); ++it)
        append(QStringView(newBlockText(*it)));
    for (const Entry &entry : entries) {
        if (!entry.value.line)
            continue;
        if (entry.valueStart < 0) {
            append(view.mid(copied, entry.at - copied));
            append(entry.indent);
            append(QStringView(launchOptionsKey));
            append(QStringView(u"\t\t\""));
            append(QStringView(*entry.value.line));
            append(QStringView(u"\"\n"));
            copied = entry.at;
        } else {
            append(view.mid(copied, entry.valueStart - copied));
            append(QStringView(*entry.value.line));
            copied = entry.valueEnd;
        }
    }
    append(view.mid(copied));
}

qsizetype Model::textSize() const
{
    return base.size() + size - (apps.close - apps.open);
}

QString Model::text() const
{
    if (unchanged())
        return base;
    QString out;
    out.reserve(textSize());
    assemble([&out](QStringView piece) { out += piece; });
    return out;
}

// The stretches copied from the text each begin and end beside a quote or a brace, and every
// inserted piece is whole (its values valid UTF-16), so no surrogate pair is split and encoding
// piece by piece gives what encoding the whole text gives. Only a lone surrogate, which toUtf8()
// writes as '?' and the encoder as U+FFFD, sends the whole text through toUtf8().
QByteArray Model::utf8() const
{
    if (unchanged())
        return base.toUtf8();
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray out(encoder.requiredSpace(textSize()), Qt::Uninitialized);
    char *end = out.data();
    assemble([&](QStringView piece) { end = encoder.appendToBuffer(end, piece); });
    if (encoder.hasError())
        return text().toUtf8();
    out.truncate(end - out.constData());
    return out;
}

} // namespace

LaunchOptionsBatch editLaunchOptionsBatch(const QString &text, const QList<LaunchOptionsChange> &changes,
                                          BatchText form)
{
    QSet<QString> appIds;
    for (const LaunchOptionsChange &change : changes) {
        if (isAsciiNumber(change.appId))
            appIds.insert(change.appId);
    }
    LaunchOptionsBatch batch;
    Model model;
    bool modelled = model.build(text, appIds);
    QString current; // the text while there is no model
    if (!modelled)
        current = text;
    for (const LaunchOptionsChange &change : changes) {
        QString error;
        if (modelled && model.decide(change, &error)) {
            if (!error.isEmpty())
                batch.failures.append({change.appId, errorWithoutAppId(error, change.appId)});
            continue;
        }
        if (modelled)
            current = model.text();
        if (std::optional<QString> edited =
                editLaunchOptions(current, change.appId, change.launchOptions, &error)) {
            current = std::move(*edited);
            modelled = model.build(current, appIds);
        } else {
            batch.failures.append({change.appId, errorWithoutAppId(error, change.appId)});
            if (modelled)
                current.clear(); // the model still holds the text
        }
    }
    if (form == BatchText::Utf8)
        batch.utf8 = modelled ? model.utf8() : current.toUtf8();
    else
        batch.text = modelled ? model.text() : current;
    return batch;
}
