/*
 * Checks which Lossless.dll the search finds for a given layout of Steam libraries. Each data row
 * describes a directory tree and the expected path; find() writes the tree into a fresh test home,
 * runs the search without arguments and compares. Together the rows fix the rule: a library counts
 * only if its manifest names the directory that holds the dll, libraries are tried in the order
 * listed, and an empty string means nothing was found.
 */
#include "steam/LosslessScaling.h"
#include "support/TestSupport.h"

namespace {

// Relative to the test home, since writeTree() gets the home as its base.
const QString steam = QStringLiteral(".local/share/Steam/");

// Just the install directory varies, because it is what ties the manifest to a directory under
// steamapps/common.
QByteArray losslessManifest(const QString &installDir)
{
    return QStringLiteral("\"AppState\"\n{\n\t\"appid\"\t\t\"993090\"\n\t\"name\"\t\t\"Lossless Scaling\"\n"
                          "\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"%1\"\n}\n")
        .arg(installDir)
        .toUtf8();
}

} // namespace

class TestLossless : public QObject
{
    Q_OBJECT

private slots:
    // Rows share one home, so without this the libraries of one row would be found in the next.
    void init() { resetHome(); }

    void find_data()
    {
        QTest::addColumn<TreeEntries>("tree"); // %ROOT% and %HOME% are filled in
        QTest::addColumn<QString>("expected");
        const QString folders = steam + "steamapps/libraryfolders.vdf";
        // The library paths have to be absolute, and the home is known only at run time; find()
        // puts it in for %HOME%. In file contents only %HOME% is replaced, %ROOT% works in the
        // expected path alone.
        const QByteArray both = "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"%HOME%/lib1\"\n\t}\n"
                                "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"%HOME%/lib2\"\n\t}\n}\n";
        // The library is complete, but without a Steam directory nothing leads the search to it.
        QTest::newRow("no Steam") << TreeEntries{{"lib1/steamapps/appmanifest_993090.acf",
                                                  losslessManifest("LS")},
                                                 {"lib1/steamapps/common/LS/Lossless.dll", "MZ"}}
                                  << "";
        // There is no libraryfolders.vdf here, so the root must be searched without being listed.
        QTest::newRow("in the root library")
            << TreeEntries{{steam + "steamapps/appmanifest_993090.acf", losslessManifest("Lossless Scaling")},
                           {steam + "steamapps/common/Lossless Scaling/Lossless.dll", "MZ"}}
            << "%ROOT%/steamapps/common/Lossless Scaling/Lossless.dll";
        // lib1 is listed but does not exist on disk, as with a drive that is not mounted; the
        // search must pass over it. The trailing slash makes an empty directory.
        QTest::newRow("in a second library only")
            << TreeEntries{{steam + "steamapps/", ""},
                           {folders, both},
                           {"lib2/steamapps/appmanifest_993090.acf", losslessManifest("Lossless Scaling")},
                           {"lib2/steamapps/common/Lossless Scaling/Lossless.dll", "MZ"}}
            << "%HOME%/lib2/steamapps/common/Lossless Scaling/Lossless.dll";
        QTest::newRow("manifest but no dll")
            << TreeEntries{{steam + "steamapps/appmanifest_993090.acf", losslessManifest("Lossless Scaling")},
                           {steam + "steamapps/common/Lossless Scaling/", ""}}
            << "";
        // A manifest without its dll must not end the search. The two directory names differ, so
        // the name from lib1's manifest would not lead to the dll in lib2.
        QTest::newRow("no dll in the first library, one in the second")
            << TreeEntries{{steam + "steamapps/", ""},
                           {folders, both},
                           {"lib1/steamapps/appmanifest_993090.acf", losslessManifest("LS")},
                           {"lib2/steamapps/appmanifest_993090.acf", losslessManifest("LS2")},
                           {"lib2/steamapps/common/LS2/Lossless.dll", "MZ"}}
            << "%HOME%/lib2/steamapps/common/LS2/Lossless.dll";
        // Both libraries hold the same files, so the order in the list alone decides.
        QTest::newRow("both libraries: the first listed wins")
            << TreeEntries{{steam + "steamapps/", ""},
                           {folders, both},
                           {"lib1/steamapps/appmanifest_993090.acf", losslessManifest("LS")},
                           {"lib1/steamapps/common/LS/Lossless.dll", "MZ"},
                           {"lib2/steamapps/appmanifest_993090.acf", losslessManifest("LS")},
                           {"lib2/steamapps/common/LS/Lossless.dll", "MZ"}}
            << "%HOME%/lib1/steamapps/common/LS/Lossless.dll";
        // The dll lies in the directory the other manifests name, yet the search must not guess
        // it.
        QTest::newRow("manifest without installdir")
            << TreeEntries{{steam + "steamapps/appmanifest_993090.acf",
                            "\"AppState\"\n{\n\t\"appid\"\t\t\"993090\"\n}\n"},
                           {steam + "steamapps/common/Lossless Scaling/Lossless.dll", "MZ"}}
            << "";
        // The names differ by one space; a near match does not count.
        QTest::newRow("dll of another directory than the manifest names")
            << TreeEntries{{steam + "steamapps/appmanifest_993090.acf", losslessManifest("Lossless Scaling")},
                           {steam + "steamapps/common/LosslessScaling/Lossless.dll", "MZ"}}
            << "";
        QTest::newRow("no manifest, only the files")
            << TreeEntries{{steam + "steamapps/common/Lossless Scaling/Lossless.dll", "MZ"}} << "";
    }

    void find()
    {
        // The fetched values are local copies, so filling in the paths leaves the table as it is.
        QFETCH(TreeEntries, tree);
        QFETCH(QString, expected);
        for (auto &[path, node] : tree) {
            // Only nodes that hold bytes have text to fill in; for the others get_if gives null
            // and they are written as they are.
            if (auto *bytes = std::get_if<QByteArray>(&node.value))
                bytes->replace("%HOME%", testHome().toUtf8());
        }
        QVERIFY(writeTree(testHome(), tree));
        // An expected empty string has nothing to replace and so stands for "not found" unchanged.
        QCOMPARE(findLosslessDll(),
                 expected.replace("%ROOT%", steamFixtureRoot()).replace("%HOME%", testHome()));
    }
};

TARVIK_TEST_MAIN(TestLossless)
#include "tst_lossless.moc"
