#include "steam/LocalConfigReader.h"
#include "steam/LocalConfigWriter.h"
#include "steam/SteamKeyValues.h"
#include "steam/VdfText.h"
#include "support/TestSupport.h"
#include "support/VdfFixtures.h"

namespace {

// "key"<tab><tab>"value"
QString kv(const QString &key, const QString &value)
{
    // Nothing is escaped, so values are passed in the form the file holds: a quote inside a value
    // needs its backslash from the caller.
    return QLatin1Char('"') + key + QStringLiteral("\"\t\t\"") + value + QLatin1Char('"');
}

// An app block at Steam's depth (five tabs), its lines one level deeper.
QString app(const QString &appId, const QStringList &lines)
{
    // The tabs match the layout the writer gives a new block, so expected texts built with this
    // helper can be compared character by character. Lines may be bare braces or keys, which is
    // how the tests write nested blocks.
    QString text = QStringLiteral("\t\t\t\t\t\"") + appId + QStringLiteral("\"\n\t\t\t\t\t{\n");
    for (const QString &line : lines)
        text += QStringLiteral("\t\t\t\t\t\t") + line + QLatin1Char('\n');
    return text + QStringLiteral("\t\t\t\t\t}\n");
}

// Steam's nesting UserLocalConfigStore > Software > Valve > Steam > apps around the given app blocks.
QString store(const QString &apps)
{
    // The caller's text goes straight between the braces, so an unbalanced brace in it shifts the
    // end of the enclosing blocks. Several tests depend on that.
    return QStringLiteral("\"UserLocalConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n"
                          "\t\t\t\"Steam\"\n\t\t\t{\n\t\t\t\t\"apps\"\n\t\t\t\t{\n") +
           apps + QStringLiteral("\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n");
}

// The blocks of `path`, outermost first, around the given text, closed at the end.
QString storeAt(const QStringList &path, const QString &inside)
{
    // Lets a test choose the spelling of each key on the way down or break the path. It adds no
    // indentation, and as many closing braces as keys.
    QString text;
    for (const QString &key : path)
        text += QLatin1Char('"') + key + QStringLiteral("\"\n{\n");
    text += inside;
    for (qsizetype i = 0; i < path.size(); ++i)
        text += QStringLiteral("}\n");
    return text;
}

// In the file each inner quote is preceded by one backslash. The reader and the writer both work
// with this escaped form.
const QString gallium =
    QStringLiteral("GALLIUM_HUD=\\\"fps,GPU-load,VRAM-usage\\\" GALLIUM_HUD_VISIBLE=false "
                   "GALLIUM_HUD_TOGGLE_SIGNAL=10 %command% -console");
const QString dllOverride = QStringLiteral("WINEDLLOVERRIDES=\\\"dinput8=n,b\\\" %command%");

// The bytes of a file that holds the text.
QByteArray fileWith(const QString &text)
{
    return text.toUtf8();
}

// Every decimal key of a block in the text, and a few that are not there.
QStringList candidateIds(const QString &text)
{
    // The added ids make the comparison cover apps that are absent, where the reader gives null
    // and the index must have no entry.
    return quotedDecimalIds(text, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("99999")});
}

// The same apps with the same values, none of them null.
void compareIndexes(const QHash<QString, QString> &actual, const QHash<QString, QString> &expected)
{
    QCOMPARE(QStringList(actual.keyBegin(), actual.keyEnd()).join(u' '),
             QStringList(expected.keyBegin(), expected.keyEnd()).join(u' '));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QCOMPARE(actual.value(it.key()), it.value());
        QVERIFY(!actual.value(it.key()).isNull());
    }
}

// The index must give, for every app id, exactly what the reader gives; so must the index of the
// text's UTF-8 bytes.
void compareIndexWithReader(const QString &text)
{
    const QHash<QString, QString> index = indexLaunchOptions(text);
    for (const QString &id : candidateIds(text)) {
        const QString read = readLaunchOptions(text, id);
        QVERIFY2(index.contains(id) == !read.isNull(), qPrintable(QStringLiteral("app ") + id));
        QCOMPARE(index.value(id), read);
    }
    for (auto it = index.cbegin(); it != index.cend(); ++it)
        QCOMPARE(readLaunchOptions(text, it.key()), it.value());
    compareIndexes(indexLaunchOptionsUtf8(text.toUtf8()), index);
}

// Used for failure messages. A change of app 570 to x reads: 570 <- "x".
QString describe(const QList<LaunchOptionsChange> &changes)
{
    QStringList parts;
    for (const LaunchOptionsChange &change : changes)
        parts.append(change.appId + QStringLiteral(" <- \"") + change.launchOptions + QLatin1Char('"'));
    return parts.join(QStringLiteral("; "));
}

// Pairs from a flat list: first, second, first, second, ...
QList<std::pair<QString, QString>> pairsOf(const QStringList &flat)
{
    QList<std::pair<QString, QString>> pairs;
    // Testing i + 1 keeps the second access in range, so a lone last string is ignored.
    for (qsizetype i = 0; i + 1 < flat.size(); i += 2)
        pairs.append({flat[i], flat[i + 1]});
    return pairs;
}

} // namespace

class TestLocalConfig : public QObject
{
    Q_OBJECT

private slots:
    void matchingBraceCountsEveryBrace()
    {
        // The brace inside the quoted value closes the block: braces are counted, not parsed.
        const QString text = QStringLiteral("{ \"a\" \"}\" } }");
        // Position 7 is the brace inside the quoted value and the one meant to close the block is
        // at 10. From position 8 on there are two closing braces and no opening one, hence -1, the
        // same answer as for a block that never closes or a start past the end.
        QCOMPARE(matchingBrace(text, 0), 7);
        QCOMPARE(matchingBrace(text, 8), -1);
        QCOMPARE(matchingBrace(QStringLiteral("{ {"), 0), -1);
        QCOMPARE(matchingBrace(text, text.size()), -1);
    }

    void findBlocks()
    {
        const QString text = store(app(QStringLiteral("570"), {kv("LastPlayed", "1")}));
        const BlockSpan apps = findAppsBlock(text);
        // Both ends of a span are positions of the braces themselves, so its length is close -
        // open + 1, as used below.
        QCOMPARE(text[apps.open], u'{');
        QCOMPARE(apps.close, matchingBrace(text, apps.open));
        const BlockSpan block = findAppBlock(text, apps, QStringLiteral("570"));
        QVERIFY(block.open > apps.open && block.close < apps.close);
        QCOMPARE(text.mid(block.open, block.close - block.open + 1),
                 QStringLiteral("{\n\t\t\t\t\t\t\"LastPlayed\"\t\t\"1\"\n\t\t\t\t\t}"));
        // Looking for 57 must not stop at "570". Given an empty span instead of an apps block, the
        // search also ends with an empty span, so the two calls can be chained without a check
        // between them.
        QCOMPARE(findAppBlock(text, apps, QStringLiteral("57")), BlockSpan());
        QCOMPARE(findAppBlock(text, BlockSpan(), QStringLiteral("570")), BlockSpan());
    }

    void read_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("expected");
        // Null means that no entry was found, empty means that the entry is there with nothing in
        // it. A comparison of the strings does not show which of the two came back.
        QTest::addColumn<bool>("isNull");
        const QString plain = kv("LaunchOptions", "-novid");

        QTest::newRow("plain value") << store(app("570", {kv("LastPlayed", "1"), plain})) << "570"
                                     << "-novid" << false;
        QTest::newRow("no apps block") << app("570", {plain}) << "570"
                                       << "" << true;
        QTest::newRow("apps block never closes")
            << QStringLiteral("\"apps\"\n{\n") + app("570", {plain}) << "570"
            << "" << true;
        // The second block is on Steam's path and is also the longer one, so either rule picks it.
        QTest::newRow("larger of two apps blocks")
            << QStringLiteral("\"x\"\n{\n\"apps\"\n{\n") + app("570", {kv("LaunchOptions", "small")}) +
                   QStringLiteral("}\n}\n") +
                   store(app("570", {kv("LaunchOptions", "large"), kv("Playtime", "42")}))
            << "570"
            << "large" << false;
        QTest::newRow("first of two equal apps blocks")
            << store(app("570", {kv("LaunchOptions", "first")})) +
                   store(app("570", {kv("LaunchOptions", "other")}))
            << "570"
            << "first" << false;
        // The 570 block belongs to a capital-A "Apps" at the top level, off Steam's path. The apps
        // block in use holds 730 alone, so 570 counts as absent.
        QTest::newRow("app only outside the apps block")
            << QStringLiteral("\"Apps\"\n{\n") + app("570", {plain}) + QStringLiteral("}\n") +
                   store(app("730", {plain}))
            << "570"
            << "" << true;
        QTest::newRow("block without the key") << store(app("570", {kv("Playtime", "3")})) << "570"
                                               << "" << true;
        QTest::newRow("empty value is empty, not null")
            << store(app("570", {kv("LaunchOptions", "")})) << "570"
            << "" << false;
        QTest::newRow("escaped quotes kept whole")
            << store(app("570", {kv("LaunchOptions", gallium), kv("Playtime", "1")})) << "570" << gallium
            << false;
        // The value ends in two backslashes, which form a pair, so the quote after them closes it.
        // If just the character before the quote were looked at, the value would run on into the
        // Playtime line.
        QTest::newRow("escaped backslash before the closing quote")
            << store(app("570", {kv("LaunchOptions", "C:\\\\Games\\\\"), kv("Playtime", "1")})) << "570"
            << "C:\\\\Games\\\\" << false;
        QTest::newRow("raw tab and non-ASCII text")
            << store(app("570", {kv("LaunchOptions", "a\tb é 日本 😀")})) << "570"
            << "a\tb é 日本 😀" << false;
        QTest::newRow("line break inside a value")
            << store(app("570", {kv("LaunchOptions", "a\nb")})) << "570"
            << "a\nb" << false;
        // The search goes through the app's block in text order and does not look at depth, so the
        // entry inside "cloud" comes first. The writer makes up for this by replacing both.
        QTest::newRow("first entry wins even when nested")
            << store(app("570",
                         {"\"cloud\"", "{", kv("LaunchOptions", "nested"), "}", kv("LaunchOptions", "own")}))
            << "570"
            << "nested" << false;
        // Under Steam's path the key matches in any letter case. In a block found without the
        // path, as in the next row, the spelling must be exact.
        QTest::newRow("key in another letter case in Steam's block")
            << store(app("570", {kv("launchOPTIONS", "x")})) << "570"
            << "x" << false;
        QTest::newRow("key in another letter case without Steam's path")
            << QStringLiteral("\"apps\"\n{\n") + app("570", {kv("launchoptions", "x")}) +
                   QStringLiteral("}\n")
            << "570"
            << "" << true;
        QTest::newRow("capital-A Apps on Steam's path")
            << storeAt({"UserLocalConfigStore", "Software", "Valve", "Steam", "Apps"},
                       app("570", {kv("LaunchOptions", "-novid")}))
            << "570"
            << "-novid" << false;
        QTest::newRow("path keys in any letter case")
            << storeAt({"userlocalconfigstore", "SOFTWARE", "valve", "sTeAm", "APPS"},
                       app("570", {kv("LaunchOptions", "-novid")}))
            << "570"
            << "-novid" << false;
        // The decoy has two more lines and would win by size. Size matters only when the path is
        // not found.
        QTest::newRow("Steam's block wins over a larger apps block off the path")
            << storeAt({"UserLocalConfigStore", "Software", "Valve", "Steam", "Apps"},
                       app("570", {kv("LaunchOptions", "steam")})) +
                   QStringLiteral("\"apps\"\n{\n") +
                   app("570", {kv("LaunchOptions", "decoy"), kv("Playtime", "1"), kv("Playtime2wks", "2")}) +
                   QStringLiteral("}\n")
            << "570"
            << "steam" << false;
        // "Apps" sits one level too deep, inside "Cloud", so the path fails. The search by size
        // does not take the capital-A key either, which leaves no block.
        QTest::newRow("apps below Steam but not directly inside it is off the path")
            << storeAt({"UserLocalConfigStore", "Software", "Valve", "Steam", "Cloud"},
                       QStringLiteral("\"Apps\"\n{\n") + app("570", {kv("LaunchOptions", "deeper")}) +
                           QStringLiteral("}\n"))
            << "570"
            << "" << true;
        QTest::newRow("a broken path falls back to the largest apps block")
            << storeAt({"UserLocalConfigStore", "Software", "Valve2", "Steam", "apps"},
                       app("570", {kv("LaunchOptions", "largest"), kv("launchoptions", "other case")}))
            << "570"
            << "largest" << false;
        // The second block is longer, but both are reached by the full path, and then position
        // decides instead of size.
        QTest::newRow("the first complete path counts")
            << storeAt({"UserLocalConfigStore", "Software", "Valve", "Steam", "apps"},
                       app("570", {kv("LaunchOptions", "first")})) +
                   storeAt({"UserLocalConfigStore", "Software", "Valve", "Steam", "apps"},
                           app("570", {kv("LaunchOptions", "second"), kv("Playtime", "1")}))
            << "570"
            << "first" << false;
        // The first "Software" branch ends at "SteamVR", which is not "Steam". The search has to
        // go back and try the second "Software" inside the same outer block, whose apps block is
        // the right one.
        QTest::newRow("a path that stops short is passed over")
            << QStringLiteral("\"UserLocalConfigStore\"\n{\n\"Software\"\n{\n\"Valve\"\n{\n\"SteamVR\"\n{\n"
                              "\"apps\"\n{\n") +
                   app("570", {kv("LaunchOptions", "vr")}) + QStringLiteral("}\n}\n}\n}\n") +
                   QStringLiteral("\"Software\"\n{\n\"Valve\"\n{\n\"Steam\"\n{\n\"Apps\"\n{\n") +
                   app("570", {kv("LaunchOptions", "steam")}) + QStringLiteral("}\n}\n}\n}\n}\n")
            << "570"
            << "steam" << false;
        // The stored value holds one opening and two closing braces. Counted as structure they
        // would end "UserLocalConfigStore" at the brace of "WebStorage", before "Software" is
        // reached, so the walk along the path has to skip quoted text.
        QTest::newRow("braces in values before the path do not hide it")
            << QStringLiteral("\"UserLocalConfigStore\"\n{\n\t\"WebStorage\"\n\t{\n"
                              "\t\t\"k\"\t\t\"{\\\"a\\\":\\\"}\\\"}\"\n\t}\n") +
                   storeAt({"Software", "Valve", "Steam", "Apps"},
                           app("570", {kv("LaunchOptions", "-novid")})) +
                   QStringLiteral("}\n")
            << "570"
            << "-novid" << false;
        // Counting from the brace of "Apps", the five braces in the value raise the depth to 6 and
        // the five closing braces of the path bring it down to 1. The block stays open to the end
        // of the text, and the reader gives null instead of turning to the decoy.
        QTest::newRow("Steam's block never closes")
            << storeAt({"UserLocalConfigStore", "Software", "Valve", "Steam", "Apps"},
                       app("10", {kv("LaunchOptions", "{{{{{")}) +
                           app("570", {kv("LaunchOptions", "-novid")})) +
                   QStringLiteral("\"apps\"\n{\n") + app("570", {kv("LaunchOptions", "decoy")}) +
                   QStringLiteral("}\n")
            << "570"
            << "" << true;
        // The extra brace moves the end of the apps block to the closing brace of "Steam", one
        // level out. App 570 still lies within, so it is found.
        QTest::newRow("brace in a value moves the end of the apps block outward")
            << store(app("10", {kv("LaunchOptions", "{")}) + app("570", {plain})) << "570"
            << "-novid" << false;
        // The same value as before, but with no outer block whose closing brace could make up for
        // it, so the apps block has no end.
        QTest::newRow("brace in a value leaves the apps block unclosed")
            << QStringLiteral("\"apps\"\n{\n") + app("10", {kv("LaunchOptions", "{")}) + app("570", {plain}) +
                   QStringLiteral("}\n")
            << "570"
            << "" << true;
        QTest::newRow("balanced braces in a value")
            << store(app("10", {kv("LaunchOptions", "${HOME}")}) + app("570", {plain})) << "570"
            << "-novid" << false;
        QTest::newRow("line breaks between key and brace")
            << store(QStringLiteral("\t\t\t\t\t\"570\"\r\n\n\t\t\t\t\t{\n\t\t\t\t\t\t") + plain +
                     QStringLiteral("\n\t\t\t\t\t}\n"))
            << "570"
            << "-novid" << false;
        QTest::newRow("10 does not match 100") << store(app("100", {plain})) << "10"
                                               << "" << true;
        // The key "20" inside app 10 comes before the real app 20 in the text, and the first match
        // counts.
        QTest::newRow("nested key of the same number wins")
            << store(app("10", {"\"20\"", "{", kv("LaunchOptions", "inner"), "}"}) +
                     app("20", {kv("LaunchOptions", "outer")}))
            << "20"
            << "inner" << false;
        QTest::newRow("app 0") << store(app("0", {kv("LaunchOptions", "zero")})) << "0"
                               << "zero" << false;
        // As a pattern 1+ would match 11, so the id has to be escaped before it goes into one. The
        // dot in the next row would match the x of 1x1 in the same way.
        QTest::newRow("regex characters in the id are literal") << store(app("11", {plain})) << "1+"
                                                                << "" << true;
        QTest::newRow("dot in the id is literal") << store(app("1x1", {plain})) << "1.1"
                                                  << "" << true;
        // White space between key and brace means the ASCII kind. With a no-break space there, the
        // key does not open a block.
        QTest::newRow("no-break space is not white space")
            << store(QStringLiteral("\t\t\t\t\t\"570\"\u00a0{\n") + plain + QStringLiteral("\n}\n")) << "570"
            << "" << true;
        // The backslash escapes what looks like the closing quote, and no other quote follows
        // before the block ends. The result is null and not a partial value.
        QTest::newRow("value that never closes inside the block")
            << store(app("570", {QStringLiteral("\"LaunchOptions\"\t\t\"a\\\"")})) << "570"
            << "" << true;
    }

    void read()
    {
        QFETCH(QString, text);
        QFETCH(QString, appId);
        QFETCH(QString, expected);
        QFETCH(bool, isNull);
        const QString value = readLaunchOptions(text, appId);
        QCOMPARE(value, expected);
        // Tells a missing entry from an empty one, which the comparison above lets pass as equal.
        QCOMPARE(value.isNull(), isNull);
    }

    void indexAgreesWithReader_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QString plain = kv("LaunchOptions", "-novid");
        QTest::newRow("steam layout")
            << fileWith(store(app("570", {kv("LastPlayed", "1"), plain}) + app("730", {kv("Playtime", "2")}) +
                              app("0", {kv("LaunchOptions", "")})));
        QTest::newRow("nested key of another app's number") << fileWith(
            store(app("10", {"\"20\"", "{", kv("LaunchOptions", "inner"), "}", kv("LaunchOptions", "ten")}) +
                  app("20", {kv("LaunchOptions", "outer")})));
        QTest::newRow("nested block without the key shadows the real one")
            << fileWith(store(app("10", {"\"20\"", "{", kv("Playtime", "1"), "}"}) + app("20", {plain})));
        QTest::newRow("same app twice")
            << fileWith(store(app("570", {kv("Playtime", "1")}) + app("570", {plain})));
        QTest::newRow("first entry nested")
            << fileWith(store(app("570", {"\"cloud\"", "{", kv("LaunchOptions", "nested"), "}", plain})));
        QTest::newRow("two apps blocks") << fileWith(
            QStringLiteral("\"apps\"\n{\n") + app("570", {kv("LaunchOptions", "small")}) +
            QStringLiteral("}\n") +
            store(app("570", {kv("LaunchOptions", "large"), kv("Playtime", "42")}) + app("730", {plain})));
        QTest::newRow("app only outside the apps block")
            << fileWith(QStringLiteral("\"Apps\"\n{\n") + app("570", {plain}) + QStringLiteral("}\n") +
                        store(app("730", {plain})));
        QTest::newRow("escapes and a value that never closes") << fileWith(
            store(app("570", {kv("LaunchOptions", gallium)}) + app("10", {kv("LaunchOptions", dllOverride)}) +
                  app("20", {QStringLiteral("\"LaunchOptions\"\t\t\"a\\\""), kv("LaunchOptions", "b")})));
        QTest::newRow("braces in values") << fileWith(store(app("10", {kv("LaunchOptions", "${HOME}")}) +
                                                            app("20", {kv("x", "}{")}) + app("30", {plain})));
        QTest::newRow("apps block never closes")
            << fileWith(QStringLiteral("\"apps\"\n{\n") + app("570", {plain}));
        QTest::newRow("odd white space") << fileWith(
            store(QStringLiteral("\"1\"\r\n\v\f {\"LaunchOptions\"\"x\"}\"2\"\u00a0{\"LaunchOptions\" \"y\"}"
                                 "\"3\"{\"LaunchOptions\"\u2003\"z\"}\"4\"{}")));
        QTest::newRow("digits that are not ASCII") << fileWith(store(
            QStringLiteral("\"\u0661\u0662\"\n{\n") + plain + QStringLiteral("\n}\n") + app("12", {plain})));
        QTest::newRow("numbers as values and odd keys")
            << fileWith(store(QStringLiteral("\"5\"\t\"6\"\n\"\"{\n") + plain +
                              QStringLiteral("}\n\"7\"\"8\"{") + plain + QStringLiteral("}\n")));
        QTest::newRow("Apps on Steam's path, keys in any case") << fileWith(
            storeAt({"userLocalConfigStore", "Software", "valve", "Steam", "Apps"},
                    app("570", {kv("launchoptions", "a")}) + app("730", {kv("LAUNCHOPTIONS", "b")}) +
                        app("10", {kv("LaunchOptions", "c"), kv("launchoptions", "d")})));
        QTest::newRow("Steam's block and a larger decoy")
            << fileWith(storeAt({"UserLocalConfigStore", "Software", "Valve", "Steam", "Apps"},
                                app("570", {kv("LaunchOptions", "steam")})) +
                        QStringLiteral("\"apps\"\n{\n") +
                        app("570", {kv("LaunchOptions", "decoy"), kv("Playtime", "1")}) +
                        app("730", {kv("LaunchOptions", "x")}) + QStringLiteral("}\n"));
        QTest::newRow("Steam's block never closes") << fileWith(
            storeAt({"UserLocalConfigStore", "Software", "Valve", "Steam", "apps"},
                    app("10", {kv("LaunchOptions", "{{")}) + app("570", {kv("LaunchOptions", "x")})));
        QTest::newRow("a broken path")
            << fileWith(storeAt({"UserLocalConfigStore", "Software", "Valve", "Steam2", "apps"},
                                app("570", {kv("launchoptions", "a"), kv("LaunchOptions", "b")})));
        QTest::newRow("a file shaped like a real one") << fileWith(realShapedLocalConfig());
        QTest::newRow("empty") << fileWith(QString());
        // What only the file's bytes hold. A byte order mark is no part of the text; inside a
        // value it is a U+FEFF, even right after the opening quote.
        QTest::newRow("byte order mark before Steam's path")
            << "\xEF\xBB\xBF" + fileWith(store(app("570", {kv("launchoptions", "-novid")})));
        QTest::newRow("byte order marks opening a value")
            << fileWith(store(app("570", {kv("LaunchOptions", QStringLiteral("\uFEFF\uFEFF-novid"))})));
        // Each byte of a broken sequence is one U+FFFD, and the quote after it is a quote: before
        // Steam's path, in a key and in the value.
        QTest::newRow("broken sequences next to quotes")
            << fileWith(
                   QStringLiteral("\"UserLocalConfigStore\"\n{\n\t\"WebStorage\"\n\t{\n"
                                  "\t\t\"k\x01\"\t\t\"\x02\"\n\t}\n") +
                   storeAt({"Software", "Valve", "Steam", "Apps"},
                           app("570", {kv("Name\x01", "\x02"), kv("launchoptions", "\x03-novid \x04")})) +
                   QStringLiteral("}\n"))
                   .replace('\x01', "\xC3")
                   .replace('\x02', "\xF0\x9F")
                   .replace('\x03', "\x80")
                   .replace('\x04', "\xE2\x82");
        // Off Steam's path the largest "apps" block counts, measured in the text's UTF-16 units: a
        // character of three bytes is one, one of four bytes two, each byte of a broken sequence one.
        QTest::newRow("apps blocks measured in characters, not bytes")
            << fileWith(QStringLiteral("\"apps\"\n{\n") +
                        app("570", {kv("LaunchOptions", "bytes"), kv("Name", "日日日日日日日日日日")}) +
                        QStringLiteral("}\n\"apps\"\n{\n") +
                        app("570", {kv("LaunchOptions", "units"), kv("Name", "xxxxxxxxxxxxxxx")}) +
                        QStringLiteral("}\n"));
        QTest::newRow("characters of four bytes are two units") << fileWith(
            QStringLiteral("\"apps\"\n{\n") + app("570", {kv("LaunchOptions", "pairs"), kv("Name", "😀😀😀😀")}) +
            QStringLiteral("}\n\"apps\"\n{\n") +
            app("570", {kv("LaunchOptions", "ascii"), kv("Name", "xxxxxxx")}) + QStringLiteral("}\n"));
        QTest::newRow("each byte of a broken sequence is a unit")
            << fileWith(QStringLiteral("\"apps\"\n{\n") +
                        app("570", {kv("LaunchOptions", "broken"), kv("x", "\x01")}) +
                        QStringLiteral("}\n\"apps\"\n{\n") +
                        app("570", {kv("LaunchOptions", "simple"), kv("x", "xxxxx")}) + QStringLiteral("}\n"))
                   .replace('\x01', "\x80\x80\x80\xE2\x82\xF0");
    }

    void indexAgreesWithReader()
    {
        QFETCH(QByteArray, file);
        const QString text = QString::fromUtf8(file);
        compareIndexWithReader(text);
        QVERIFY(!QTest::currentTestFailed());
        // The library scan indexes the bytes: they give what their text gives.
        compareIndexes(indexLaunchOptionsUtf8(file), indexLaunchOptions(text));
    }

    void indexAgreesWithReaderOnGeneratedTexts()
    {
        for (quint32 seed = 1; seed <= 400; ++seed) {
            const VdfEditCase edit = randomVdfEditCase(seed);
            compareIndexWithReader(edit.text);
            // A failing check inside compareIndexWithReader() returns from that helper alone. The
            // loop has to ask for the failure itself, or it would run on and the seed that caused
            // it would be lost among later output.
            if (QTest::currentTestFailed())
                qWarning("seed %u", seed);
            QVERIFY(!QTest::currentTestFailed());
        }
    }

    // A file in the shape of a real one: Steam's "Apps" is found by its path, whose keys are in
    // mixed case, over a larger "apps" block in the root; reader, index and writer agree on it.
    void realShapedFile()
    {
        const QString text = realShapedLocalConfig();
        const AppsBlock apps = locateAppsBlock(text);
        QVERIFY(apps.atSteamPath);
        QVERIFY(QStringView(text).left(apps.span.open).trimmed().endsWith(u"\"Apps\""));
        const qsizetype decoy = text.indexOf(QStringLiteral("\n\t\"apps\"\n\t{")) + 8;
        QVERIFY(matchingBrace(text, decoy) - decoy > apps.span.close - apps.span.open); // the largest
        const QHash<QString, QString> index = indexLaunchOptions(text);
        const QString line =
            QStringLiteral("TARVIKSURGE=1 tarviksurge-gamescope -w 1280 -h 720 -- %command%");
        for (const auto &[appId, options] : realShapedLaunchOptions()) {
            const QString read = readLaunchOptions(text, appId);
            QCOMPARE(read, options);
            QCOMPARE(read.isNull(), options.isNull());
            QCOMPARE(index.contains(appId), !options.isNull());
            QCOMPARE(index.value(appId), options);

            QString error;
            const std::optional<QString> edited = editLaunchOptions(text, appId, line, &error);
            QVERIFY2(edited, qPrintable(appId + QStringLiteral(": ") + error));
            QCOMPARE(readLaunchOptions(*edited, appId), line);
            QCOMPARE(indexLaunchOptions(*edited).value(appId), line);
            QCOMPARE(unexpectedChange(text, *edited, appId, line), QString());
        }
        QVERIFY(editLaunchOptions(text, "570", "x")->contains(QStringLiteral("\"launchoptions\"\t\t\"x\"")));
    }

    void batch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("changes");  // app id, line, app id, line, ...
        QTest::addColumn<QString>("expected");     // the text afterwards
        QTest::addColumn<QStringList>("failures"); // app id, error, ...
        const QString tail = kv("Playtime", "42");
        const QString longLine = QStringLiteral("a line much longer than the value it replaces %command%");

        // Positions found in the first text are wrong for every change after the first.
        QTest::newRow("a new block, then the same app again")
            << store(app("730", {tail})) << QStringList{"570", "a", "570", "b"}
            << store(app("570", {kv("LaunchOptions", "b")}) + app("730", {tail})) << QStringList();
        QTest::newRow("two new blocks, the later one first")
            << store(app("730", {tail})) << QStringList{"570", "a", "440", "b"}
            << store(app("440", {kv("LaunchOptions", "b")}) + app("570", {kv("LaunchOptions", "a")}) +
                     app("730", {tail}))
            << QStringList();
        QTest::newRow("refusals after an edit moved the text")
            << store(app("10", {kv("LaunchOptions", "-novid")}) +
                     QStringLiteral("\t\t\t\t\t\"20\"\n\t\t\t\t\t{\n\t\t\t\t\t}\n") + app("30", {tail}))
            << QStringList{"10", longLine, "20", "x", "30", "y", "10", "a}", "30", "z"}
            << store(app("10", {kv("LaunchOptions", longLine)}) +
                     QStringLiteral("\t\t\t\t\t\"20\"\n\t\t\t\t\t{\n\t\t\t\t\t}\n") +
                     app("30", {kv("LaunchOptions", "z"), tail}))
            << QStringList{"20", "cannot determine indentation", "10",
                           "brace count changed; refusing to write"};
        QTest::newRow("an entry inserted in a nested block, then the enclosing app")
            << store(app("10", {kv("LaunchOptions", "ten"), "\"20\"", "{", tail, "}"}) +
                     app("20", {kv("LaunchOptions", "outer")}))
            << QStringList{"20", "a", "10", "b"}
            << store(
                   app("10", {kv("LaunchOptions", "b"), "\"20\"", "{", kv("LaunchOptions", "b"), tail, "}"}) +
                   app("20", {kv("LaunchOptions", "outer")}))
            << QStringList();
        QTest::newRow("braces in a new block's line, as many again, none, then an unpaired one")
            << store(app("730", {tail}))
            << QStringList{"570", "${HOME}", "570", "{x}", "570", "x", "570", "x}"}
            << store(app("570", {kv("LaunchOptions", "x")}) + app("730", {tail}))
            << QStringList{"570", "brace count changed; refusing to write"};
        QTest::newRow("a line that cannot be stored, a line that cannot be read back")
            << store(app("730", {tail})) << QStringList{"570", "a \"b\"", "570", "a}", "730", ""}
            << store(app("730", {kv("LaunchOptions", ""), tail}))
            << QStringList{"570", "options contain characters VDF cannot store unescaped", "570",
                           "post-edit verification failed"};
        // A stray backslash: 10's value runs on for a parser, which then reads every later block
        // differently from the patterns.
        const QString damaged =
            store(app("10", {QStringLiteral("\"LaunchOptions\"\t\t\"-novid\\\""), tail}) +
                  app("20", {kv("note", "}"), kv("LaunchOptions", "-novid")}) + app("30", {tail}));
        QTest::newRow("a value that cannot be delimited, blocks that are ambiguous")
            << damaged << QStringList{"30", "x", "10", "y", "20", "z"} << damaged
            << QStringList{
                   "30", "quotes or braces inside values make the game's block ambiguous; refusing to write",
                   "10", "cannot tell where the launch options end; refusing to write",
                   "20", "quotes or braces inside values make the game's block ambiguous; refusing to write"};
        QTest::newRow("no apps section: every change refused")
            << app("570", {tail}) << QStringList{"570", "x", "730", "\\"} << app("570", {tail})
            << QStringList{"570", "no apps section found", "730",
                           "options contain characters VDF cannot store unescaped"};
        // Without Steam's path the largest "apps" block counts, and a shorter value can make it
        // smaller than another one: the edit then cannot be read back.
        const QString other = QStringLiteral("\"b\"\n{\n\"apps\"\n{\n") +
                              app("2", {kv("LaunchOptions", "x"), tail}) + QStringLiteral("}\n}\n");
        const QString sixty(60, u'v');
        const QString forty(40, u'w');
        const auto largest = [&](const QString &value) {
            return QStringLiteral("\"a\"\n{\n\"apps\"\n{\n") + app("1", {kv("LaunchOptions", value)}) +
                   QStringLiteral("}\n}\n") + other;
        };
        QTest::newRow("the largest apps block shrinks below another")
            << largest(sixty) << QStringList{"1", forty, "1", "short", "2", "y"}
            << QStringLiteral("\"a\"\n{\n\"apps\"\n{\n") + app("2", {kv("LaunchOptions", "y")}) +
                   app("1", {kv("LaunchOptions", forty)}) + QStringLiteral("}\n}\n") + other
            << QStringList{"1", "post-edit verification failed"};
        // The bytes of an edited text are encoded piece by piece: a lone surrogate anywhere must
        // come out as it does when the whole text is encoded, and so must every other character.
        const QString lone = QStringLiteral("\"note\"\t\t\"") + QChar(0xD800) + QStringLiteral("\"\n");
        QTest::newRow("a lone surrogate before the apps block")
            << lone + store(app("730", {tail})) << QStringList{"730", "a"}
            << lone + store(app("730", {kv("LaunchOptions", "a"), tail})) << QStringList();
        const QString wide = QStringLiteral("LANG=ja_JP.UTF-8 %command% -\u540d\u524d \U0001F3AE");
        QTest::newRow("lines beyond ASCII")
            << store(app("730", {kv("name", QStringLiteral("\u014ckami")), tail}))
            << QStringList{"730", wide, "570", QStringLiteral("\u00e9t\u00e9 %command%")}
            << store(app("570", {kv("LaunchOptions", QStringLiteral("\u00e9t\u00e9 %command%"))}) +
                     app("730", {kv("LaunchOptions", wide), kv("name", QStringLiteral("\u014ckami")), tail}))
            << QStringList();
        QTest::newRow("an id that is not a number")
            << store(app("11", {tail})) << QStringList{"1+", "x", "11", "y", "1+", "z"}
            << store(app("1+", {kv("LaunchOptions", "z")}) + app("11", {kv("LaunchOptions", "y"), tail}))
            << QStringList();
    }

    void batch()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, changes);
        QFETCH(QString, expected);
        QFETCH(QStringList, failures);
        QList<LaunchOptionsChange> list;
        for (const auto &[appId, line] : pairsOf(changes))
            list.append({appId, line});
        const LaunchOptionsBatch batch = editLaunchOptionsBatch(text, list);
        QCOMPARE(batch.text, expected);
        QCOMPARE(batch.failures, pairsOf(failures));
        const LaunchOptionsBatch inTurn = editsInTurn(text, list);
        QCOMPARE(inTurn.text, expected);
        QCOMPARE(inTurn.failures, pairsOf(failures));
        const LaunchOptionsBatch bytes = editLaunchOptionsBatch(text, list, BatchText::Utf8);
        QCOMPARE(bytes.utf8, expected.toUtf8());
        QCOMPARE(bytes.failures, pairsOf(failures));
    }

    // Generated texts and changes: the batch gives exactly what the edits give one after the other.
    void batchIsEditsInTurnOnGeneratedTexts()
    {
        QSet<QString> refusals;
        for (quint32 seed = 1; seed <= 4000; ++seed) {
            const VdfBatchCase c = randomVdfBatchCase(seed);
            const LaunchOptionsBatch expected = editsInTurn(c.text, c.changes);
            const LaunchOptionsBatch batch = editLaunchOptionsBatch(c.text, c.changes);
            const QByteArray context =
                QByteArrayLiteral("seed ") + QByteArray::number(seed) + ": " + describe(c.changes).toUtf8();
            QVERIFY2(batch.text == expected.text, context);
            QVERIFY2(batch.failures == expected.failures, context);
            QVERIFY2(editLaunchOptionsBatch(c.text, c.changes, BatchText::Utf8).utf8 ==
                         expected.text.toUtf8(),
                     context);
            for (const auto &failure : expected.failures)
                refusals.insert(failure.second);
        }
        // The cases reach every refusal an edit can give.
        for (const QString &error : writerErrorTexts(QStringLiteral("1"))) {
            const QString refusal = errorWithoutAppId(error, QStringLiteral("1"));
            if (!refusal.startsWith(QStringLiteral("cannot open")) &&
                !refusal.contains(QStringLiteral("write ")) &&
                !refusal.startsWith(QStringLiteral("commit")) &&
                !refusal.startsWith(QStringLiteral("localconfig")))
                QVERIFY2(refusals.contains(refusal), qPrintable(refusal));
        }
    }

    void storable_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("storable");
        // A line can be stored when each quote in it is escaped and its backslashes leave none
        // unpaired at the end. An unpaired one would escape the closing quote of the value.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("plain") << "gamemoderun %command%" << true;
        QTest::newRow("escaped quotes") << dllOverride << true;
        QTest::newRow("escaped backslash at the end") << "C:\\\\" << true;
        QTest::newRow("unescaped quote") << "WINEDLLOVERRIDES=\"dinput8=n,b\" %command%" << false;
        // The two backslashes form a pair, so the quote after them is a bare one and would end the
        // value early.
        QTest::newRow("quote after an escaped backslash") << "a\\\\\"b" << false;
        QTest::newRow("unpaired backslash at the end") << "a\\" << false;
        // Two of the three pair up and the third is left over, which is why an odd number at the
        // end fails where the two of an earlier row pass.
        QTest::newRow("three backslashes at the end") << "a\\\\\\" << false;
    }

    void storable()
    {
        QFETCH(QString, line);
        QFETCH(bool, storable);
        QCOMPARE(isStorableLaunchOptions(line), storable);
    }

    void edit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected"); // the edited text, or empty when an error is expected
        QTest::addColumn<QString>("error");
        const QString tail = kv("Playtime", "42");

        QTest::newRow("replaces only the value")
            << store(app("570", {kv("LastPlayed", "1"), kv("LaunchOptions", "-novid"), tail})) << "570"
            << "gamemoderun %command%"
            << store(app("570", {kv("LastPlayed", "1"), kv("LaunchOptions", "gamemoderun %command%"), tail}))
            << "";
        QTest::newRow("keeps a single space between key and value")
            << store(app("570", {"\"LaunchOptions\" \"-novid\""})) << "570"
            << "x" << store(app("570", {"\"LaunchOptions\" \"x\""})) << "";
        QTest::newRow("replaces a value with escaped quotes whole")
            << store(app("570", {kv("LaunchOptions", gallium), tail})) << "570"
            << "%command%" << store(app("570", {kv("LaunchOptions", "%command%"), tail})) << "";
        QTest::newRow("writes escaped quotes")
            << store(app("570", {kv("LaunchOptions", "-novid"), tail})) << "570" << dllOverride
            << store(app("570", {kv("LaunchOptions", dllOverride), tail})) << "";
        QTest::newRow("replaces a value ending in an escaped backslash")
            << store(app("570", {kv("LaunchOptions", "C:\\\\"), tail})) << "570"
            << "y" << store(app("570", {kv("LaunchOptions", "y"), tail})) << "";
        QTest::newRow("empty line written as empty value")
            << store(app("570", {kv("LaunchOptions", "-novid")})) << "570"
            << "" << store(app("570", {kv("LaunchOptions", "")})) << "";
        QTest::newRow("replaces both entries, nested one too")
            << store(app("570", {"\"cloud\"", "{", kv("LaunchOptions", "a"), "}", kv("LaunchOptions", "b")}))
            << "570"
            << "new"
            << store(app("570",
                         {"\"cloud\"", "{", kv("LaunchOptions", "new"), "}", kv("LaunchOptions", "new")}))
            << "";
        QTest::newRow("inserts the entry as the first key line")
            << store(app("570", {kv("LastPlayed", "1"), tail})) << "570"
            << "-novid" << store(app("570", {kv("LaunchOptions", "-novid"), kv("LastPlayed", "1"), tail}))
            << "";
        QTest::newRow("inserts with the indentation of the key that follows")
            << store(QStringLiteral("\t\t\t\t\t\"570\"\n\t\t\t\t\t{\n  \"LastPlayed\" \"1\"\n\t\t\t\t\t}\n"))
            << "570"
            << "x"
            << store(QStringLiteral("\t\t\t\t\t\"570\"\n\t\t\t\t\t{\n  \"LaunchOptions\"\t\t\"x\"\n"
                                    "  \"LastPlayed\" \"1\"\n\t\t\t\t\t}\n"))
            << "";
        QTest::newRow("never inserts into a nested block")
            << store(QStringLiteral("\t\t\t\t\t\"570\"\n\t\t\t\t\t{ \"cloud\"\n{\n\t\"a\" \"b\"\n}\n}\n"))
            << "570"
            << "x"
            << ""
            << "cannot determine indentation for 570";
        QTest::newRow("block without any key")
            << store(QStringLiteral("\t\t\t\t\t\"570\"\n\t\t\t\t\t{\n\t\t\t\t\t}\n")) << "570"
            << "x"
            << ""
            << "cannot determine indentation for 570";
        QTest::newRow("new block first in apps, indented like the first app")
            << store(app("730", {tail})) << "570"
            << "-novid"
            << store(QStringLiteral(
                         "\t\t\t\t\t\"570\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"-novid\"\n"
                         "\t\t\t\t\t}\n") +
                     app("730", {tail}))
            << "";
        QTest::newRow("new block in an empty apps block gets five tabs")
            << QStringLiteral("\"apps\"\n{\n}\n") << "570"
            << "x"
            << QStringLiteral(
                   "\"apps\"\n{\n\t\t\t\t\t\"570\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"x\"\n"
                   "\t\t\t\t\t}\n}\n")
            << "";
        QTest::newRow("unescaped quote refused") << store(app("570", {tail})) << "570"
                                                 << "WINEDLLOVERRIDES=\"dinput8=n,b\" %command%"
                                                 << ""
                                                 << "options contain characters VDF cannot store unescaped";
        QTest::newRow("trailing backslash refused, even for a new block")
            << store(app("730", {tail})) << "570"
            << "C:\\"
            << ""
            << "options contain characters VDF cannot store unescaped";
        QTest::newRow("no apps section") << app("570", {tail}) << "570"
                                         << "x"
                                         << ""
                                         << "no apps section found";
        // Braces that pair up inside a value leave every block where counting finds it.
        QTest::newRow("braces that pair up in a new value")
            << store(app("570", {kv("LaunchOptions", "-novid")})) << "570"
            << "LD_LIBRARY_PATH=/opt${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} %command%"
            << store(app("570", {kv("LaunchOptions",
                                    "LD_LIBRARY_PATH=/opt${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} %command%")}))
            << "";
        QTest::newRow("braces that paired up in the old value")
            << store(app("570", {kv("LaunchOptions", "${HOME}/bin/run %command%")})) << "570"
            << "-novid" << store(app("570", {kv("LaunchOptions", "-novid")})) << "";
        QTest::newRow("braces that pair up in a new entry")
            << store(app("570", {tail})) << "570"
            << "${HOME}" << store(app("570", {kv("LaunchOptions", "${HOME}"), tail})) << "";
        QTest::newRow("an unpaired brace in a replaced value changes the count")
            << store(app("570", {kv("LaunchOptions", "-novid")})) << "570"
            << "a}"
            << ""
            << "brace count changed; refusing to write";
        QTest::newRow("an unpaired brace in a new entry changes the count")
            << store(app("570", {tail})) << "570"
            << "{a"
            << ""
            << "brace count changed; refusing to write";

        QTest::newRow("braces replacing as many braces")
            << store(app("570", {kv("LaunchOptions", "{a}")})) << "570"
            << "${HOME}" << store(app("570", {kv("LaunchOptions", "${HOME}")})) << "";
        QTest::newRow("balanced braces in a new block")
            << store(app("730", {tail})) << "570"
            << "${HOME}"
            << store(QStringLiteral(
                         "\t\t\t\t\t\"570\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"${HOME}\"\n"
                         "\t\t\t\t\t}\n") +
                     app("730", {tail}))
            << "";
        QTest::newRow("closing brace in a new block cannot be read back")
            << store(app("730", {tail})) << "570"
            << "a}"
            << ""
            << "post-edit verification failed for 570";
        QTest::newRow("opening brace in a new block would skew every later block")
            << store(app("730", {tail})) << "570"
            << "a{"
            << ""
            << "quotes or braces inside values make the block of 570 ambiguous; refusing to write";
        QTest::newRow("value running on into the next key")
            << store(app("570", {QStringLiteral("\"LaunchOptions\"\t\t\"-novid\\\""), tail})) << "570"
            << "x"
            << ""
            << "cannot tell where the launch options of 570 end; refusing to write";
        QTest::newRow("value never closing inside the block")
            << store(app("570", {QStringLiteral("\"LaunchOptions\"\t\t\"-novid\\\"")})) << "570"
            << "x"
            << ""
            << "cannot tell where the launch options of 570 end; refusing to write";
        QTest::newRow("fake key made of a value's escaped quote")
            << store(app("570", {kv("note", "say \\\"LaunchOptions"), tail})) << "570"
            << "x"
            << ""
            << "quotes or braces inside values make the block of 570 ambiguous; refusing to write";
        QTest::newRow("closing brace in another value ends the block early")
            << store(app("570", {kv("note", "}"), kv("LaunchOptions", "-novid")}) + app("730", {tail}))
            << "570"
            << "x"
            << ""
            << "quotes or braces inside values make the block of 570 ambiguous; refusing to write";
        QTest::newRow("opening brace in a value swallows the next app")
            << store(app("570", {kv("note", "{")}) + app("730", {kv("LaunchOptions", "keep")}) + "}\n")
            << "570"
            << "x"
            << ""
            << "quotes or braces inside values make the block of 570 ambiguous; refusing to write";
        QTest::newRow("JSON with braces elsewhere in the file is harmless")
            << QStringLiteral("\"WebStorage\"\n{\n\t\"k\"\t\t\"{\\\"a\\\":\\\"}\\\"}\"\n}\n") +
                   store(app("570", {kv("LaunchOptions", "-novid")}))
            << "570"
            << "x"
            << QStringLiteral("\"WebStorage\"\n{\n\t\"k\"\t\t\"{\\\"a\\\":\\\"}\\\"}\"\n}\n") +
                   store(app("570", {kv("LaunchOptions", "x")}))
            << "";
        QTest::newRow("the user's text is not a replacement pattern")
            << store(app("570", {kv("LaunchOptions", "-novid")})) << "570"
            << "\\\\1 $1 & \\\\0" << store(app("570", {kv("LaunchOptions", "\\\\1 $1 & \\\\0")})) << "";
        const QStringList capitalPath{"UserLocalConfigStore", "Software", "valve", "Steam", "Apps"};
        QTest::newRow("a replaced value keeps its key's spelling")
            << storeAt(capitalPath, app("570", {kv("launchOptions", "-novid"), tail})) << "570"
            << "x" << storeAt(capitalPath, app("570", {kv("launchOptions", "x"), tail})) << "";
        QTest::newRow("every spelling of the key gets the value")
            << storeAt(capitalPath, app("570", {kv("LaunchOptions", "a"), kv("LAUNCHOPTIONS", "b")})) << "570"
            << "x" << storeAt(capitalPath, app("570", {kv("LaunchOptions", "x"), kv("LAUNCHOPTIONS", "x")}))
            << "";
        QTest::newRow("an inserted entry is spelled as Steam spells it")
            << storeAt(capitalPath, app("570", {kv("launchoptionsX", "1"), tail})) << "570"
            << "x"
            << storeAt(capitalPath, app("570", {kv("LaunchOptions", "x"), kv("launchoptionsX", "1"), tail}))
            << "";
        const QString decoy = QStringLiteral("\"apps\"\n{\n") +
                              app("730", {kv("LaunchOptions", "decoy"), tail, tail, tail}) +
                              QStringLiteral("}\n");
        QTest::newRow("a new block goes into Steam's block, not the larger decoy")
            << storeAt(capitalPath, app("730", {tail})) + decoy << "570"
            << "-novid"
            << storeAt(capitalPath, app("570", {kv("LaunchOptions", "-novid")}) + app("730", {tail})) + decoy
            << "";
        QTest::newRow("Steam's block never closes, though a decoy does")
            << storeAt(capitalPath, app("10", {kv("LaunchOptions", "{{{{{{")})) + decoy << "730"
            << "x"
            << ""
            << "no apps section found";
        // Found by fuzzing: the inserted block repeats the tokens after it, so that the check of
        // what changed has to consider more than one place for the insertion.
        const QString damaged = QStringLiteral("\t\t\t\t\t\"10\"\n\t\t#####\t\t\t{\n") +
                                QStringLiteral("\t\t\t\t\t\t") + tail + QStringLiteral("\n\t\t\t\t\t}\n");
        QTest::newRow("an app key with a bare word before its brace has no block")
            << store(damaged) << "10"
            << "" << store(app("10", {kv("LaunchOptions", "")}) + damaged) << "";
        // Found by fuzzing: of two "apps" blocks of equal span the first is read, so an edit that
        // shortens it makes the other one the block of per-game settings. The app read back as null
        // (taken for an empty line), or, where the other block holds the same value, every other
        // app took its launch options from there.
        const auto twoApps = [](const QString &first, const QString &second) {
            return QStringLiteral("\"a\"\n{\n\t\"apps\"\n\t{\n") + first +
                   QStringLiteral("\t}\n}\n\"b\"\n{\n\t\"apps\"\n\t{\n") + second +
                   QStringLiteral("\t}\n}\n");
        };
        const auto entry = [](const QString &appId, const QString &value) {
            return QStringLiteral("\t\t\"%1\"\n\t\t{\n\t\t\t\"LaunchOptions\"\t\t\"%2\"\n\t\t}\n")
                .arg(appId, value);
        };
        QTest::newRow("an edit that makes another apps block the largest, app not there")
            << twoApps(entry("571", "xyz"), entry("570", "abc")) << "571"
            << ""
            << ""
            << "post-edit verification failed for 571";
        QTest::newRow("an edit that makes another apps block the largest, same value there")
            << twoApps(entry("571", "xyz") + entry("570", "keep"), entry("571", "") + entry("570", "other12"))
            << "571"
            << ""
            << ""
            << "post-edit verification failed for 571";
        QTest::newRow("regex characters in the id")
            << store(app("11", {kv("LaunchOptions", "-novid")})) << "1+"
            << "x"
            << store(QStringLiteral("\t\t\t\t\t\"1+\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LaunchOptions\"\t\t\"x\"\n"
                                    "\t\t\t\t\t}\n") +
                     app("11", {kv("LaunchOptions", "-novid")}))
            << "";
    }

    void edit()
    {
        QFETCH(QString, text);
        QFETCH(QString, appId);
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QFETCH(QString, error);
        // A marker to show that a successful edit does not write to the error string.
        QString message = QStringLiteral("untouched");
        const std::optional<QString> edited = editLaunchOptions(text, appId, line, &message);
        if (error.isEmpty()) {
            QVERIFY2(edited, qPrintable(message));
            QCOMPARE(*edited, expected);
            QCOMPARE(message, QStringLiteral("untouched"));
            // The expected text is written by hand, so the result is also read back, which ties
            // the writer to the reader.
            QCOMPARE(readLaunchOptions(*edited, appId), line);
            const QString change = unexpectedChange(text, *edited, appId, line);
            QVERIFY2(change.isEmpty(), qPrintable(change));
        } else {
            QVERIFY(!edited);
            QCOMPARE(message, error);
        }
    }

    // Generated texts: a successful edit sets exactly the one value and changes nothing else; a
    // failed one says why with one of the writer's texts.
    void editInvariantsOnGeneratedTexts()
    {
        int succeeded = 0;
        for (quint32 seed = 1; seed <= 3000; ++seed) {
            const VdfEditCase c = randomVdfEditCase(seed);
            const QByteArray context = QByteArrayLiteral("seed ") + QByteArray::number(seed);
            QString error;
            const std::optional<QString> edited = editLaunchOptions(c.text, c.appId, c.launchOptions, &error);
            if (!edited) {
                // The message has to be one the writer is known to give for this app, so a new or
                // changed text is noticed here.
                QVERIFY2(writerErrorTexts(c.appId).contains(error),
                         qPrintable(context + ": " + error.toUtf8()));
                continue;
            }
            ++succeeded;
            QVERIFY2(error.isEmpty(), context);
            QCOMPARE(readLaunchOptions(*edited, c.appId), c.launchOptions);
            const QString change = unexpectedChange(c.text, *edited, c.appId, c.launchOptions);
            QVERIFY2(change.isEmpty(), qPrintable(context + ": " + change.toUtf8()));
            // Other apps read as before, except those whose blocks nest with the edited one.
            const BlockSpan apps = findAppsBlock(c.text);
            // Spans are taken from the text before the edit. An app that has no block yet gets an
            // empty one with a negative start, and then no other app is left out of the
            // comparison.
            const BlockSpan target = findAppBlock(c.text, apps, c.appId);
            for (const QString &other : c.appIds) {
                if (other == c.appId)
                    continue;
                const BlockSpan block = findAppBlock(c.text, apps, other);
                // Two spans overlap when each starts before the other ends. An edit replaces
                // entries in nested blocks too, so apps whose blocks overlap may rightly read
                // differently afterwards.
                if (target.open >= 0 && block.open >= 0 && block.open <= target.close &&
                    target.open <= block.close)
                    continue;
                QVERIFY2(readLaunchOptions(*edited, other) == readLaunchOptions(c.text, other),
                         qPrintable(context + " app " + other.toUtf8()));
            }
            // What was written can be written again.
            QString again;
            // Repeating the edit on its own result must succeed, so the writer may not leave a
            // text that it would itself refuse.
            QVERIFY2(editLaunchOptions(*edited, c.appId, c.launchOptions, &again),
                     qPrintable(context + ": " + again.toUtf8()));
        }
        // If every edit were refused, the loop would skip all the checks after the refusal and
        // still pass. This makes sure that some cases got that far.
        QVERIFY(succeeded > 0);
    }
    // A value as Steam's box shows it and as Steam's file holds it. What the tool writes reads back
    // as what the user typed; an escape Steam does not write stays as it stands.
    void valuesAsSteamShowsThem_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // False where unescaping loses how the value was written, so that escaping the shown text
        // gives a different but equivalent stored form.
        QTest::addColumn<bool>("asSteamWrites"); // escapedVdfValue(shown) gives `stored` back
        QTest::newRow("plain") << "-novid %command%"
                               << "-novid %command%" << true;
        QTest::newRow("quotes") << R"(WINEDLLOVERRIDES=\"winmm,version=n,b\" %command%)"
                                << R"(WINEDLLOVERRIDES="winmm,version=n,b" %command%)" << true;
        QTest::newRow("a backslash") << R"(FOO=a\\;b %command%)"
                                     << R"(FOO=a\;b %command%)" << true;
        // Four characters are stored: a pair of backslashes, which is one, and an escaped quote.
        // Two characters are shown.
        QTest::newRow("a backslash before a quote") << R"(\\\")"
                                                    << R"(\")" << true;
        // Both escapes are understood when reading, but escaping the shown text does not bring
        // them back, so the stored form differs.
        QTest::newRow("line break and tab escapes") << R"(a\nb\tc)"
                                                    << "a\nb\tc" << false;
        // \g is not a known escape, so the backslash is kept when reading. Writing doubles it,
        // giving two backslashes where the original had one.
        QTest::newRow("another escape stays") << R"(C:\games)"
                                              << R"(C:\games)" << false;
        // There is nothing after the backslash to form an escape with. Written again it becomes a
        // pair, which no longer touches the closing quote.
        QTest::newRow("a backslash at the end stays") << R"(a\)"
                                                      << R"(a\)" << false;
    }

    void valuesAsSteamShowsThem()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(bool, asSteamWrites);
        QCOMPARE(unescapedVdfValue(stored), shown);
        QCOMPARE(escapedVdfValue(shown) == stored, asSteamWrites);
        // This direction holds in every row, including those whose stored form is not reproduced:
        // what was shown is shown again after a write.
        QCOMPARE(unescapedVdfValue(escapedVdfValue(shown)), shown);
        // Ties the escaping to the writer's own check, so an escaped line is not refused for its
        // quotes or backslashes.
        QVERIFY(isStorableLaunchOptions(escapedVdfValue(shown)));
        // Another parser of Steam's files reads the written value as the shown one.
        QCOMPARE(keyValuePairs(QString("\"k\" \"" + escapedVdfValue(shown) + "\"")).value(0).value, shown);
    }
};

TARVIK_TEST_MAIN(TestLocalConfig)
#include "tst_localconfig.moc"
