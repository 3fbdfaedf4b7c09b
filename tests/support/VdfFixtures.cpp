#include "support/VdfFixtures.h"

#include "steam/LocalConfigReader.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// A thin layer over a generator it does not own. Two Dice on the same generator continue one
// sequence rather than repeating it, which is how randomLaunchOptions can carry on where the
// file's own draws ended.
class Dice
{
public:
    explicit Dice(std::mt19937 &rng) : rng(rng) {}
    // Gives 0 to n - 1, both included, so n has to be at least 1: the distribution requires its
    // lower bound not to exceed its upper one.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
    template <typename T>
    const T &oneOf(const QList<T> &list)
    {
        // An empty list would ask below() for a number out of none, so callers pass lists that
        // hold something.
        return list[below(int(list.size()))];
    }

private:
    // Held by reference, so each draw advances the caller's generator, which has to outlive this
    // object.
    std::mt19937 &rng;
};

// Pieces of launch-options lines and other values, in the escaped form Steam keeps on disk.
const QStringList linePieces = {
    QStringLiteral("%command%"),
    QStringLiteral("-novid"),
    QStringLiteral("PROTON_LOG=1"),
    QStringLiteral("gamemoderun"),
    QStringLiteral("mangohud"),
    QStringLiteral("-console"),
    QStringLiteral(R"(GALLIUM_HUD=\"fps,GPU-load,VRAM-usage\")"),
    QStringLiteral(R"(WINEDLLOVERRIDES=\"dinput8=n,b\")"),
    QStringLiteral(R"(C:\\Games\\)"),
    QStringLiteral("\t"),
    QStringLiteral("${HOME}"),
    QStringLiteral("{x}"),
    QStringLiteral("{"),
    QStringLiteral("}"),
    QStringLiteral("}{"),
    QStringLiteral("é"),
    QStringLiteral("日本語"),
    QStringLiteral("😀"),
    QStringLiteral("\\n"),
    QStringLiteral("TARVIKSURGE=1 tarviksurge-gamescope -w 1280 -h 720 -- %command%"),
};

// Pieces whose braces, if any, pair up inside the piece.
bool balancedPiece(const QString &piece)
{
    return piece != QStringLiteral("{") && piece != QStringLiteral("}") && piece != QStringLiteral("}{");
}

// Joins zero to three pieces, so an empty value is a normal result. With `balanced`, a piece with
// a lone or reversed brace is drawn again until one fits; pieces that pair up inside themselves
// still pair up when joined.
QString randomValue(Dice &dice, bool balanced = false)
{
    const int count = dice.below(4);
    QString value;
    for (int i = 0; i < count; ++i) {
        // About three times in ten the space is left out and two pieces touch, as in "-novid{x}".
        if (i > 0 && dice.chance(0.7))
            value += QLatin1Char(' ');
        QString piece = dice.oneOf(linePieces);
        while (balanced && !balancedPiece(piece))
            piece = dice.oneOf(linePieces);
        value += piece;
    }
    return value;
}

// A key as Steam writes it, or now and then in another letter case.
QString spelling(Dice &dice, const QString &key, double other = 0.25)
{
    if (!dice.chance(other))
        return key;
    switch (dice.below(3)) {
    case 0:
        return key.toLower();
    case 1:
        return key.toUpper();
    default: {
        QString mixed = key;
        // Each letter's case is drawn on its own, so the outcome can also equal the lower, the
        // upper or the original spelling.
        for (QChar &c : mixed)
            c = dice.chance(0.5) ? c.toUpper() : c.toLower();
        return mixed;
    }
    }
}

// One entry of the tree that is later written out. `block` decides which half counts: a block uses
// `children` and its `value` is not written, a pair uses `value` and its `children` are not looked
// at.
struct Node
{
    QString key;
    QString value;
    bool block = false;
    QList<Node> children;
};

Node pair(const QString &key, const QString &value)
{
    return {key, value, false, {}};
}

Node block(const QString &key, QList<Node> children = {})
{
    return {key, QString(), true, std::move(children)};
}

// Some ids begin with others: "10" is the start of "100" and of "1091500". A search that compared
// less than the whole quoted key would land in the wrong app's block.
const QStringList appIdPool = {
    QStringLiteral("0"),      QStringLiteral("10"),      QStringLiteral("100"),
    QStringLiteral("570"),    QStringLiteral("730"),     QStringLiteral("228980"),
    QStringLiteral("993090"), QStringLiteral("1091500"), QStringLiteral("2358720")};

// Leading zeros are possible, so the result is a string of digits and not necessarily a number's
// usual spelling.
QString digits(Dice &dice, int length)
{
    QString s;
    for (int i = 0; i < length; ++i)
        s += QChar(u'0' + dice.below(10));
    return s;
}

// What a generated file holds. A tidy one has neither damage nor braces that do not pair up inside
// the "apps" block: the shape of nearly every real file.
struct Shape
{
    // Read before the draw wherever it rules out damage, so a tidy file skips those draws
    // altogether and its sequence parts from that of an untidy one.
    bool tidy = false;
};

// A stored value, now and then with the damage of a hand edit.
QString storedValue(Dice &dice, const Shape &shape)
{
    QString value = randomValue(dice, shape.tidy);
    // serialize adds no escaping, so a value ending in this backslash turns its own closing quote
    // into an escaped one, and the string runs on to the next quote in the file.
    if (!shape.tidy && dice.chance(0.03))
        value += QLatin1Char('\\'); // a stray backslash before the closing quote
    // A raw line break inside the quotes, possible in tidy files too: one entry then spans two
    // lines, and reading the text line by line would split it.
    if (dice.chance(0.03))
        value += QStringLiteral("\nsecond line");
    return value;
}

// Builds one app's block with the keys in random order. `depth` is 0 for a direct child of an
// "apps" block and 1 for a block nested in another app; only depth 0 may nest further, which ends
// the recursion after one level.
Node appBlock(Dice &dice, const Shape &shape, const QString &appId, int depth = 0)
{
    Node app = block(appId);
    if (dice.chance(0.05))
        return app; // no key at all
    // The first three entries have fixed places until the shuffle, and the nested launch options
    // below rely on "cloud" being at index 2. "17" plus eight digits makes a ten-digit time in
    // seconds.
    QList<Node> keys{pair(QStringLiteral("LastPlayed"), QStringLiteral("17") + digits(dice, 8)),
                     pair(QStringLiteral("Playtime"), digits(dice, 1 + dice.below(4))),
                     block(QStringLiteral("cloud"),
                           {pair(QStringLiteral("last_sync_state"), QStringLiteral("synchronized"))})};
    if (dice.chance(0.5))
        keys.append(pair(QStringLiteral("Playtime2wks"), digits(dice, 2)));
    if (dice.chance(0.3))
        keys.append(pair(QStringLiteral("BadgeData"), QStringLiteral("0201") + digits(dice, 6)));
    if (dice.chance(0.5))
        keys.append(block(QStringLiteral("autocloud"), {pair(QStringLiteral("lastlaunch"), digits(dice, 10)),
                                                        pair(QStringLiteral("lastexit"), digits(dice, 10))}));
    // Slightly more than half of the apps get launch options, so edits meet both cases: a value to
    // replace and a block that needs a new entry.
    if (dice.chance(0.55))
        keys.append(pair(spelling(dice, QStringLiteral("LaunchOptions"), 0.15), storedValue(dice, shape)));
    // Puts the key one level too deep, inside "cloud". It may be there with or without a direct
    // entry, so finding the key somewhere between the app's braces does not show that it is the
    // app's own.
    if (dice.chance(0.08))
        keys[2].children.append(
            pair(QStringLiteral("LaunchOptions"), storedValue(dice, shape))); // nested entry
    if (depth == 0 && dice.chance(0.06))
        keys.append(appBlock(dice, shape, dice.oneOf(appIdPool), depth + 1)); // a numeric key nested deeper
    // A value that is a single brace. Counting braces without regard to quotes would put the end
    // of this block in the wrong place, which is why tidy files leave it out.
    if (!shape.tidy && dice.chance(0.04))
        keys.append(
            pair(QStringLiteral("note"), dice.chance(0.5) ? QStringLiteral("{") : QStringLiteral("}")));
    if (dice.chance(0.03))
        keys.append(
            pair(QStringLiteral("launchoptions"), randomValue(dice, shape.tidy))); // other letter case
    if (depth == 0 && dice.chance(0.03)) // a block keyed "apps" inside an app's block
        keys.append(block(QStringLiteral("apps"), {appBlock(dice, shape, dice.oneOf(appIdPool), depth + 1)}));
    // The shuffle runs on a generator of its own, seeded by a single draw, so it costs the shared
    // sequence one number however many keys there are. It has to come after the access to keys[2].
    std::shuffle(keys.begin(), keys.end(), std::mt19937(dice.below(1 << 30)));
    app.children = keys;
    return app;
}

// Fills a block with 0 to maxApps apps and appends their ids to *used, in file order. Ids nested
// inside an app's block are not reported there, so `used` names direct children only.
Node appsBlock(Dice &dice, const Shape &shape, int maxApps, QStringList *used,
               const QString &key = QStringLiteral("apps"))
{
    Node apps = block(key);
    const int count = dice.below(maxApps + 1);
    QStringList ids = appIdPool;
    std::shuffle(ids.begin(), ids.end(), std::mt19937(dice.below(1 << 30)));
    for (int i = 0; i < count; ++i) {
        // The pool is shuffled and walked from its start, so pool ids do not repeat within a block
        // while count stays within the pool's nine; callers ask for seven at most. One time in ten
        // a random five-digit id takes the place.
        const QString id = dice.chance(0.1) ? digits(dice, 5) : ids[i % ids.size()];
        used->append(id);
        apps.children.append(appBlock(dice, shape, id));
    }
    // Repeats the first app's id with freshly drawn contents. The id is in `used` already and is
    // not added again.
    if (count > 0 && dice.chance(0.04))
        apps.children.append(appBlock(dice, shape, apps.children.first().key)); // the same app twice
    return apps;
}

// The layout of a whole file, drawn once per file, apart from the separator, which serialize now
// and then replaces for a single pair.
struct Style
{
    QString lineEnd = QStringLiteral("\n");
    QString separator = QStringLiteral("\t\t");
    bool braceOnKeyLine = false;
};

// Appends the node and, depth first, its children to *out. Keys and values go out exactly as they
// are, because they are held in escaped form already; escaping here would double their
// backslashes.
void serialize(const Node &node, int depth, const Style &style, Dice &dice, QString *out)
{
    const QString indent(depth, QLatin1Char('\t'));
    if (!node.block) {
        // Drawn for each pair, so writing the text also advances the generator and the draws that
        // follow depend on how many pairs there were.
        const QString separator = dice.chance(0.03) ? QStringLiteral(" ") : style.separator;
        *out += indent + QLatin1Char('"') + node.key + QLatin1Char('"') + separator + QLatin1Char('"') +
                node.value + QLatin1Char('"') + style.lineEnd;
        return;
    }
    *out += indent + QLatin1Char('"') + node.key + QLatin1Char('"');
    if (style.braceOnKeyLine)
        *out += QStringLiteral(" {") + style.lineEnd;
    else
        *out += style.lineEnd + indent + QLatin1Char('{') + style.lineEnd;
    for (const Node &child : node.children)
        serialize(child, depth + 1, style, dice, out);
    *out += indent + QLatin1Char('}') + style.lineEnd;
}

// ---- tokens, for checking edits independently of the writer's patterns ----

enum class Kind { Space, String, Open, Close, Bare };

// A piece of text with its kind and its place. `text` is a view into the string that was
// tokenized, so that string has to stay alive and unchanged as long as the tokens are used.
struct Token
{
    Kind kind;
    qsizetype start;
    QStringView text;
    // `start` is left out on purpose of comparing: an insertion shifts everything behind it, and
    // those tokens still have to count as the same.
    bool operator==(const Token &o) const { return kind == o.kind && text == o.text; }
};

// The space and the five control characters from tab to carriage return, so "\r\n" together with
// the indentation after it forms one Space token.
bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

// Cuts the text into tokens without gaps: each character belongs to exactly one, white space
// included, so a changed indentation shows up as a changed token. String tokens keep their quotes,
// and braces inside quotes are part of the string. For example, "a" {} gives String, Space, Open,
// Close.
QList<Token> tokenize(const QString &text)
{
    QList<Token> tokens;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype start = i;
        Kind kind;
        if (isSpace(text[i])) {
            kind = Kind::Space;
            while (i < n && isSpace(text[i]))
                ++i;
        } else if (text[i] == u'"') {
            kind = Kind::String;
            for (++i; i < n;) {
                if (text[i] == u'\\') {
                    i += 2;
                } else if (text[i] == u'"') {
                    ++i;
                    break;
                } else {
                    ++i;
                }
            }
            // A backslash as the very last character moves i one past the end; this brings it
            // back. A string that is never closed simply reaches to the end of the text.
            i = std::min(i, n);
        } else if (text[i] == u'{') {
            kind = Kind::Open;
            ++i;
        } else if (text[i] == u'}') {
            kind = Kind::Close;
            ++i;
        } else {
            kind = Kind::Bare;
            // The first character is none of the four that stop the loop, so at least one is
            // consumed and the outer loop moves on.
            while (i < n && !isSpace(text[i]) && text[i] != u'"' && text[i] != u'{' && text[i] != u'}')
                ++i;
        }
        tokens.append({kind, start, QStringView(text).mid(start, i - start)});
    }
    return tokens;
}

// The text with its ASCII capitals in lower case: Steam compares keys so.
QString asciiFolded(QStringView text)
{
    QString folded = text.toString();
    for (QChar &c : folded) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return folded;
}

// The last token before index `end` that is not white space, or nullptr.
const Token *lastSolidBefore(const QList<Token> &tokens, qsizetype end)
{
    // `end` itself is not looked at, and 0 gives nullptr. The result points into the list, so the
    // list must not change while it is in use.
    for (qsizetype k = end - 1; k >= 0; --k) {
        if (tokens[k].kind != Kind::Space)
            return &tokens[k];
    }
    return nullptr;
}

// Whether the block opened by tokens[open] has a direct child block with that (quoted) key.
bool hasChildBlock(const QList<Token> &tokens, qsizetype open, const QString &key)
{
    // Depth becomes 1 at tokens[open] itself, which therefore has to be an Open token. Only an
    // opening brace met at depth 1 belongs to a direct child; deeper blocks with the same key are
    // passed over.
    int depth = 0;
    const Token *lastString = nullptr;
    for (qsizetype k = open; k < tokens.size(); ++k) {
        const Token &t = tokens[k];
        if (t.kind == Kind::Space)
            continue;
        if (t.kind == Kind::Open) {
            if (depth == 1 && lastString && lastString->text == key)
                return true;
            ++depth;
        } else if (t.kind == Kind::Close && --depth == 0) {
            return false;
        }
        // Just the string right before a brace can be that block's key. Other solid tokens clear
        // the memory, while white space is skipped before it gets here.
        lastString = t.kind == Kind::String ? &t : nullptr;
    }
    return false;
}

// What is wrong with reading after[k, k + count) as the text that the edit inserted into before at
// token k, or nothing when it is the new entry at the top of the app's block or the new app block
// at the top of the "apps" block.
QString insertionProblem(const QList<Token> &tb, const QList<Token> &ta, qsizetype k, qsizetype count,
                         const BlockSpan &apps, const BlockSpan &app, const QString &appId,
                         const QString &quoted, const QString &key)
{
    // White space is dropped from the inserted tokens, so indentation and line ends of the new
    // text are not judged, only its keys, values and braces.
    QStringList inserted;
    for (qsizetype i = k; i < k + count; ++i) {
        if (ta[i].kind != Kind::Space)
            inserted.append(ta[i].text.toString());
    }
    // Tokens before k are the same in both lists, so the place can be looked up in the old text,
    // whose positions are the ones that `apps` and `app` use.
    const Token *opener = lastSolidBefore(tb, k);
    if (!opener || opener->kind != Kind::Open)
        return QStringLiteral("inserted text not right after a '{': ") + inserted.join(u' ');
    if (inserted == QStringList{key, quoted}) {
        // A lone entry is right only when the app already has a block, and then directly behind
        // that block's opening brace.
        if (app.open < 0 || opener->start != app.open)
            return QStringLiteral("inserted an entry elsewhere than at the top of the app's block");
        return {};
    }
    const QStringList newBlock{QLatin1Char('"') + appId + QLatin1Char('"'), QStringLiteral("{"), key, quoted,
                               QStringLiteral("}")};
    if (inserted == newBlock) {
        // The opposite case: a whole new block is right only when no block for the app was found,
        // directly behind the opening brace of the apps block.
        if (app.open >= 0 || opener->start != apps.open)
            return QStringLiteral("inserted an app block elsewhere than at the top of the apps block");
        // Asks the tokens as well as the reader's span, so an app block that findAppBlock did not
        // report still makes a second one an error.
        if (hasChildBlock(tb, opener - tb.constData(), newBlock.first()))
            return QStringLiteral("inserted a second block for an app that has one");
        return {};
    }
    return QStringLiteral("inserted unexpected tokens: ") + inserted.join(u' ');
}

} // namespace

// The line is in the escaped form that goes between the quotes on disk. It can be empty, and it
// can hold unpaired braces, since no balance is asked for.
QString randomLaunchOptions(std::mt19937 &rng, bool allowUnstorable)
{
    Dice dice(rng);
    QString line = randomValue(dice);
    if (allowUnstorable && dice.chance(0.08)) {
        // Either a bare quote at a random place, both ends included, or one more backslash at the
        // end, which would escape the closing quote.
        if (dice.chance(0.5))
            line.insert(dice.below(int(line.size()) + 1), QLatin1Char('"'));
        else
            line += QLatin1Char('\\');
    }
    return line;
}

// Within one build, the seed alone determines the text, the app and the line, so a failing case
// can be repeated from its number. The standard does not fix what its distributions return, so
// another standard library may give a different case for the same seed.
VdfEditCase randomVdfEditCase(quint32 seed)
{
    std::mt19937 rng(seed);
    Dice dice(rng);
    QStringList used;
    Shape shape;
    shape.tidy = dice.chance(0.45);

    // Steam's path UserLocalConfigStore > Software > Valve > Steam > apps, its keys in the letter
    // case Steam or a user left them in, or now and then broken, so that the largest block keyed
    // "apps" holds the games.
    const bool pathBroken = dice.chance(0.12);
    // Levels 0 to 3 are the four keys of the path and 4 is "apps" itself. A broken key gets a "2",
    // as in "Steam2"; level 4 does not pass through pathKey and is broken further down by an extra
    // block.
    const int breakAt = dice.below(5);
    const auto pathKey = [&](int level, const QString &key) {
        if (pathBroken && level == breakAt)
            return key + QStringLiteral("2");
        return spelling(dice, key);
    };
    // The keys are drawn in separate statements, which fixes the order of their draws; as
    // arguments of one call that order would be unspecified.
    const QString rootKey = pathKey(0, QStringLiteral("UserLocalConfigStore"));
    const QString softwareKey = pathKey(1, QStringLiteral("Software"));
    const QString valveKey = pathKey(2, QStringLiteral("Valve"));
    const QString steamKey = pathKey(3, QStringLiteral("Steam"));
    QString appsKey = dice.chance(0.3) ? QStringLiteral("Apps") : spelling(dice, QStringLiteral("apps"), 0.2);
    if (pathBroken && breakAt == 4)
        appsKey = QStringLiteral("apps"); // found as the largest "apps" block, one level too deep
    if (pathBroken && dice.chance(0.5))
        appsKey = QStringLiteral("apps"); // without the path only this spelling counts

    Node steam = block(steamKey);
    if (dice.chance(0.3))
        steam.children.append(pair(QStringLiteral("SurveyDate"), QStringLiteral("2024-11-30")));
    if (dice.chance(0.1)) {
        // A block keyed "apps" below the path's Steam block, but not directly inside it.
        QStringList deeper;
        steam.children.append(block(QStringLiteral("Cloud"), {appsBlock(dice, shape, 2, &deeper)}));
        used += deeper;
    }
    // One file in twenty has no apps block here, though the other blocks below may still hold one
    // that is keyed "apps".
    const bool hasApps = !dice.chance(0.05);
    if (hasApps) {
        Node apps = appsBlock(dice, shape, 7, &used, appsKey);
        // "Library" comes between Steam and its apps, so the path no longer leads to the block
        // although all its keys are spelled right.
        if (pathBroken && breakAt == 4)
            steam.children.append(block(QStringLiteral("Library"), {apps}));
        else
            steam.children.append(apps);
    }
    if (dice.chance(0.3))
        steam.children.append(pair(QStringLiteral("LastPlayedTimesSyncTime"), digits(dice, 10)));

    Node root = block(rootKey);
    if (dice.chance(0.3))
        root.children.append(block(QStringLiteral("Broadcast"), {pair(QStringLiteral("Permissions"), "1")}));
    // Stored JSON with escaped quotes, unpaired braces and the word "apps" inside strings. The
    // GameLibrary value holds two '{' and three '}', so counting braces without regard to quotes
    // goes wrong even in a tidy file, whose promise covers only the "apps" block.
    if (dice.chance(0.4))
        root.children.append(
            block(QStringLiteral("WebStorage"),
                  {pair(QStringLiteral("GameLibrary"),
                        QStringLiteral(R"({\"collapsed\":{\"a\":true},\"x\":\"}\"})")),
                   pair(QStringLiteral("Filters"), QStringLiteral(R"([{\"id\":\"apps\"}])"))}));
    if (dice.chance(0.2)) {
        // A smaller "apps" block elsewhere: off the path, and not the largest one.
        QStringList elsewhere;
        root.children.append(block(QStringLiteral("system"), {appsBlock(dice, shape, 2, &elsewhere)}));
        used += elsewhere;
    }
    if (dice.chance(0.1)) {
        // A path that stops short: Software > Valve without a Steam block, before the real one.
        QStringList elsewhere;
        root.children.append(
            block(QStringLiteral("Software"),
                  {block(QStringLiteral("Valve"),
                         {block(QStringLiteral("SteamVR"), {appsBlock(dice, shape, 2, &elsewhere)})})}));
        used += elsewhere;
    }
    root.children.append(block(softwareKey, {block(valveKey, {steam})}));
    // Another block keyed "Apps", directly below the root, whose app has no launch options. Its id
    // is not added to `used`, but it comes from the pool and is therefore among the known ids
    // anyway.
    if (dice.chance(0.3)) {
        Node apps = block(QStringLiteral("Apps"));
        apps.children.append(block(dice.oneOf(appIdPool), {pair(QStringLiteral("OverlayAppEnable"), "1")}));
        root.children.append(apps);
    }
    if (dice.chance(0.05)) {
        // A second complete path after the first: the first one holds the games.
        QStringList elsewhere;
        root.children.append(
            block(QStringLiteral("Software"),
                  {block(QStringLiteral("Valve"),
                         {block(QStringLiteral("Steam"), {appsBlock(dice, shape, 2, &elsewhere)})})}));
        used += elsewhere;
    }

    Style style;
    if (dice.chance(0.04))
        style.lineEnd = QStringLiteral("\r\n");
    if (dice.chance(0.05))
        style.separator = dice.chance(0.5) ? QStringLiteral(" ") : QStringLiteral("\t");
    style.braceOnKeyLine = dice.chance(0.04);

    VdfEditCase edit;
    serialize(root, 0, style, dice, &edit.text);
    // The root's closing brace is the last thing written and has no indentation, so its length is
    // one plus the line end: two characters with "\n", three with "\r\n".
    if (!shape.tidy && dice.chance(0.03))
        edit.text.chop(style.lineEnd.size() + 1); // cut off: the root never closes

    // The pool plus the ids used, without repeats. Pool ids that the file does not hold stay in
    // the list, so a case can also ask for an app that has no block yet.
    QStringList known = appIdPool;
    for (const QString &id : std::as_const(used)) {
        if (!known.contains(id))
            known.append(id);
    }
    edit.appIds = known;
    // An id that is in `used` several times is more likely to be drawn. The other draws come from
    // the known ids, which is how edits that must add a block arise.
    edit.appId = (!used.isEmpty() && dice.chance(0.7)) ? dice.oneOf(used) : dice.oneOf(known);
    edit.launchOptions = randomLaunchOptions(rng, true);
    return edit;
}

// Takes the text and ids of the single-edit case for the same seed and adds one to eight changes
// of its own; that case's own app and line are not used.
VdfBatchCase randomVdfBatchCase(quint32 seed)
{
    const VdfEditCase base = randomVdfEditCase(seed);
    // A different seed for the second generator: with the same one, these draws would replay the
    // numbers that shaped the text.
    std::mt19937 rng(seed ^ 0x5bd1e995u);
    Dice dice(rng);
    VdfBatchCase batch;
    batch.text = base.text;
    batch.appIds = base.appIds;
    // Lines that reach the writer's rarer paths: braces that pair up or not, a value that looks
    // like a key to the patterns, text that is not valid UTF-16, a number alone.
    const QStringList oddLines = {QStringLiteral("${HOME} %command%"),
                                  QStringLiteral("a}"),
                                  QStringLiteral("a{"),
                                  QStringLiteral("}{"),
                                  QStringLiteral("{x}"),
                                  QStringLiteral("say \\\"LaunchOptions"),
                                  QStringLiteral("LaunchOptions"),
                                  QStringLiteral("launchoptions"),
                                  QStringLiteral("12345"),
                                  QStringLiteral("\\\"570\\\"{x}"),
                                  QString(QChar(0xD800)) + QStringLiteral(" %command%"),
                                  QString()};
    const int count = 1 + dice.below(8);
    for (int i = 0; i < count; ++i) {
        QString appId;
        // Naming an app again makes the later change work on what the earlier one left, including
        // a block that the earlier one may have added.
        if (!batch.changes.isEmpty() && dice.chance(0.25))
            appId = dice.oneOf(batch.changes).appId; // the same app again
        else if (dice.chance(0.1))
            appId = digits(dice, 4 + dice.below(3)); // an app without a block
        else if (dice.chance(0.03))
            appId = dice.chance(0.5) ? QStringLiteral("1+") : QStringLiteral("LaunchOptions");
        else
            appId = dice.oneOf(base.appIds);
        const QString line = dice.chance(0.15) ? dice.oneOf(oddLines) : randomLaunchOptions(rng, true);
        batch.changes.append({appId, line});
    }
    return batch;
}

// The messages are spelled out here with the id or path filled in, so a change of wording in the
// writer needs the same change here.
QStringList writerErrorTexts(const QString &appId, const QString &path)
{
    return {QStringLiteral("options contain characters VDF cannot store unescaped"),
            QStringLiteral("cannot open ") + path,
            QStringLiteral("no apps section found"),
            QStringLiteral("cannot determine indentation for ") + appId,
            QStringLiteral("brace count changed; refusing to write"),
            QStringLiteral("post-edit verification failed for ") + appId,
            QStringLiteral("could not write backup for ") + path,
            QStringLiteral("cannot write ") + path,
            QStringLiteral("commit failed for ") + path,
            QStringLiteral("localconfig.vdf is not valid UTF-8; refusing to write"),
            QStringLiteral("cannot tell where the launch options of %1 end; refusing to write").arg(appId),
            QStringLiteral("quotes or braces inside values make the block of %1 ambiguous; refusing to write")
                .arg(appId)};
}

// Returns an empty string when the difference is the allowed one, otherwise a description of the
// first problem. `value` is in escaped form, as it stands between the quotes. An unchanged text
// passes as well, so a caller that expects an effect has to check for it separately.
QString unexpectedChange(const QString &before, const QString &after, const QString &appId,
                         const QString &value)
{
    const QList<Token> tb = tokenize(before);
    const QList<Token> ta = tokenize(after);
    const qsizetype nb = tb.size();
    const qsizetype na = ta.size();
    qsizetype p = 0;
    while (p < nb && p < na && tb[p] == ta[p])
        ++p;
    qsizetype s = 0;
    // Bounded by what the prefix left over, so a token is not counted in both. With three equal
    // tokens before and four after, the prefix takes three and the suffix none.
    while (s < std::min(nb, na) - p && tb[nb - 1 - s] == ta[na - 1 - s])
        ++s;

    // Both spans are taken from the text before the edit; token positions from `after` must not be
    // compared with them.
    const AppsBlock located = locateAppsBlock(before);
    const BlockSpan apps = located.span;
    const BlockSpan app = findAppBlock(before, apps, appId);
    const QString quoted = QLatin1Char('"') + value + QLatin1Char('"');
    const QString key = QStringLiteral("\"LaunchOptions\"");
    // On Steam's path the key counts in any letter case; written anew, it is spelled as here.
    const auto isKey = [&](QStringView text) {
        return located.atSteamPath ? asciiFolded(text) == asciiFolded(key) : text == key;
    };

    // The same number of tokens means values were replaced in place. Each token that differs has
    // to be a string that now reads as the wanted value, follows a launch options key and lies
    // between the app's braces; changed white space or a changed key is reported.
    if (na == nb) {
        for (qsizetype k = p; k < nb - s; ++k) {
            if (tb[k] == ta[k])
                continue;
            const QString where = QStringLiteral("token %1 at %2 (%3 -> %4)")
                                      .arg(k)
                                      .arg(tb[k].start)
                                      .arg(tb[k].text.toString(), ta[k].text.toString());
            if (tb[k].kind != Kind::String || ta[k].kind != Kind::String || ta[k].text != quoted)
                return QStringLiteral("changed ") + where;
            const Token *keyToken = lastSolidBefore(tb, k);
            if (!keyToken || !isKey(keyToken->text))
                return QStringLiteral("changed a value that is not launch options: ") + where;
            if (app.open < 0 || tb[k].start <= app.open || tb[k].start >= app.close)
                return QStringLiteral("changed launch options outside the app's block: ") + where;
        }
        return {};
    }
    // Prefix and suffix together cover the whole old text, so nothing was lost and the extra
    // tokens form one run.
    if (na > nb && p + s == nb) {
        // Where the inserted tokens repeat the ones around them, the insertion can be placed at
        // several points: at any k up to the common prefix whose remainder is a common suffix.
        // The edit is right when one of these readings is.
        qsizetype common = s;
        // Lets the suffix grow into the prefix. With A B B C before and A B B B C after, p is 3
        // and s is 1, but the common suffix is 3, so the added B can be read at k = 3, 2 or 1.
        while (common < nb && tb[nb - 1 - common] == ta[na - 1 - common])
            ++common;
        QString firstProblem;
        // Starts at k = p, which is always within range, so there is at least one reading and
        // firstProblem is filled when none fits. The problem reported is that of the reading
        // furthest back in the text.
        for (qsizetype k = p; k >= nb - common; --k) {
            const QString problem = insertionProblem(tb, ta, k, na - nb, apps, app, appId, quoted, key);
            if (problem.isEmpty())
                return {};
            if (firstProblem.isEmpty())
                firstProblem = problem;
        }
        return firstProblem;
    }
    // What remains is neither a pure replacement nor one clean insertion: tokens went missing, or
    // an insertion came together with other changes.
    return QStringLiteral(
               "tokens were removed or rearranged (before %1, after %2, common prefix %3, suffix %4)")
        .arg(nb)
        .arg(na)
        .arg(p)
        .arg(s);
}

// A fixed text in which the obvious shortcuts fail. The apps on Steam's path are keyed "Apps"
// below a lower-case "valve" and number five, while the root has a block keyed "apps" with six,
// some with launch options of their own. Names and JSON values hold unpaired braces, the launch
// options key appears in three spellings, and app ids also occur as keys outside both blocks.
QString realShapedLocalConfig()
{
    return QStringLiteral(R"vdf("UserLocalConfigStore"
{
	"streaming_v2"
	{
		"EnableStreaming"		"1"
	}
	"friends"
	{
		"PersonaName"		"Tarvik"
		"communitypreferences"		"0801100118002801"
		"87654321"
		{
			"name"		"Späti {Crew}"
			"tag"		""
			"avatar"		"fef49e7fa7e1997310d705b2a6158ff8dc1cdfeb"
			"NameHistory"
			{
				"0"		"Späti {Crew}"
				"1"		"}old name{"
			}
		}
		"VoiceReceiveVolume"		"1.000000"
	}
	"Offline"
	{
		"Ticket"		"a1b2c3d4e5f60718293a4b5c6d7e8f90"
	}
	"WebStorage"
	{
		"FriendStoreLocalPrefs_87654321"		"{\"ePerFriendPresenceLocalPref\":0,\"bNotifyOnline\":true}"
		"RecentlyPlayedGames"		"[{\"appid\":570,\"name\":\"apps\"},{\"appid\":440}]"
		"ShowSteamDeckInfo"		"{\"version\":1,\"value\":\"}\"}"
	}
	"Software"
	{
		"valve"
		{
			"Steam"
			{
				"SurveyDate"		"2024-11-30"
				"SurveyDateVersion"		"-3407424398213384416"
				"Apps"
				{
					"440"
					{
						"LastPlayed"		"1733012345"
						"Playtime"		"4211"
						"cloud"
						{
							"last_sync_state"		"synchronized"
						}
						"LaunchOptions"		"-novid -console"
						"autocloud"
						{
							"lastlaunch"		"1733012000"
							"lastexit"		"1733012345"
						}
					}
					"570"
					{
						"LastPlayed"		"1732000000"
						"launchoptions"		"-novid -high"
						"Playtime"		"90210"
						"BadgeData"		"0201000000"
					}
					"730"
					{
						"LastPlayed"		"1731000000"
						"Playtime"		"12"
						"ViewedSteamPlay"		"1"
					}
					"1091500"
					{
						"LastPlayed"		"1730000000"
						"LaunchOptions"		"WINEDLLOVERRIDES=\"winmm,version=n,b\" %command%"
						"Playtime"		"5400"
					}
					"292030"
					{
						"LAUNCHOPTIONS"		"${HOME}/bin/witcher.sh %command%"
						"Playtime"		"31337"
						"cloud"
						{
							"last_sync_state"		"synchronized"
						}
					}
				}
				"LastPlayedTimesSyncTime"		"1733012345"
				"PlayerLevel"		"42"
			}
		}
	}
	"controller_config"
	{
		"570"
		{
			"workshop"		"steam://controllerconfig/570/2803947912"
		}
	}
	"apps"
	{
		"440"
		{
			"OverlayAppEnable"		"1"
			"LaunchOptions"		"not Steam's"
			"DisableAchievementNotifications"		"0"
			"UseSteamControllerConfig"		"2"
			"SteamControllerRumble"		"-1"
			"SteamControllerRumbleIntensity"		"320"
		}
		"570"
		{
			"OverlayAppEnable"		"1"
			"LaunchOptions"		"not Steam's either"
			"DisableAchievementNotifications"		"0"
			"UseSteamControllerConfig"		"2"
			"SteamControllerRumble"		"-1"
			"SteamControllerRumbleIntensity"		"320"
		}
		"730"
		{
			"OverlayAppEnable"		"1"
			"LaunchOptions"		"-decoy"
			"DisableAchievementNotifications"		"0"
			"UseSteamControllerConfig"		"2"
			"SteamControllerRumble"		"-1"
			"SteamControllerRumbleIntensity"		"320"
		}
		"292030"
		{
			"OverlayAppEnable"		"1"
			"DisableAchievementNotifications"		"0"
			"UseSteamControllerConfig"		"2"
			"SteamControllerRumble"		"-1"
			"SteamControllerRumbleIntensity"		"320"
		}
		"271590"
		{
			"OverlayAppEnable"		"1"
			"DisableAchievementNotifications"		"0"
			"UseSteamControllerConfig"		"2"
			"SteamControllerRumble"		"-1"
			"SteamControllerRumbleIntensity"		"320"
		}
		"1091500"
		{
			"OverlayAppEnable"		"1"
			"DisableAchievementNotifications"		"0"
			"UseSteamControllerConfig"		"2"
			"SteamControllerRumble"		"-1"
			"SteamControllerRumbleIntensity"		"320"
		}
	}
	"system"
	{
		"JumplistSettings"		"1"
		"EnableGameOverlay"		"1"
	}
}
)vdf");
}

// The launch options to expect from realShapedLocalConfig, still escaped; the two have to be
// changed together. The empty ones are empty for different reasons: 730 has none on Steam's path,
// only "-decoy" in the root's block, 271590 occurs only in the root's block, and 87654321 is an
// entry under "friends" and no app.
QList<std::pair<QString, QString>> realShapedLaunchOptions()
{
    return {
        {QStringLiteral("440"), QStringLiteral("-novid -console")},
        {QStringLiteral("570"), QStringLiteral("-novid -high")},
        {QStringLiteral("730"), QString()},
        {QStringLiteral("1091500"), QStringLiteral(R"(WINEDLLOVERRIDES=\"winmm,version=n,b\" %command%)")},
        {QStringLiteral("292030"), QStringLiteral("${HOME}/bin/witcher.sh %command%")},
        {QStringLiteral("87654321"), QString()},
        {QStringLiteral("271590"), QString()}};
}

// The changes one after the other through editLaunchOptions: what editLaunchOptionsBatch must give.
LaunchOptionsBatch editsInTurn(const QString &text, const QList<LaunchOptionsChange> &changes)
{
    LaunchOptionsBatch batch;
    batch.text = text;
    for (const LaunchOptionsChange &change : changes) {
        QString error;
        if (std::optional<QString> edited =
                editLaunchOptions(batch.text, change.appId, change.launchOptions, &error))
            batch.text = std::move(*edited);
        else
            batch.failures.append({change.appId, errorWithoutAppId(error, change.appId)});
    }
    return batch;
}

// Appends to `ids` the quoted numbers of the text that it does not hold yet, in order of first
// appearance. `limit` bounds the whole list, including what was passed in, and a negative one
// means no bound. Values count like keys: "Playtime" "4211" yields 4211. An escaped \"570\" inside
// a value does not match, since a backslash stands before its second quote.
QStringList quotedDecimalIds(const QString &text, QStringList ids, qsizetype limit)
{
    static const QRegularExpression key(QStringLiteral("\"(\\d+)\""));
    for (auto it = key.globalMatch(text); it.hasNext() && (limit < 0 || ids.size() < limit);) {
        const QString id = it.next().captured(1);
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}
