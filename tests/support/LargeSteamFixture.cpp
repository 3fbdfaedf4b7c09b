/*
 * Builds a large, repeatable Steam tree below a given home and lists the files in it that a scan
 * reads. The manifests, the library list and the account's config are composed in memory, gathered
 * under absolute paths in one entry list and handed to writeTree in a single call near the end.
 * One random generator goes by reference through the helpers, so the order of the calls that draw
 * from it decides the content. Both public functions build on the same directory constants and
 * account path, and the second expects a tree that the first has already written.
 */
#include "support/LargeSteamFixture.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <random>

namespace {

// Both constants begin with a slash because they are appended directly to home. The second extra
// library has a blank and non-ASCII letters in its path, so a scan has to cope with both.
const QString steamDir = QStringLiteral("/.local/share/Steam");
const QStringList extraLibraries = {QStringLiteral("/Games/SteamLibrary"),
                                    QStringLiteral("/mnt/hdd/SteamLibrary äö")};

// Ids rise in steps of 170: game 0 is 200000, game 1 is 200170 and game 599 is 301830. The step
// leaves room for the depot ids that manifest() derives by adding 1 and 2.
QString appIdOf(int game)
{
    return QString::number(200000 + game * 170);
}

QString libraryOf(const QString &home, const QString &root, int game)
{
    const int library = game % largeFixtureLibraries;
    return (library == 0 ? root : home + extraLibraries[library - 1]) + QStringLiteral("/steamapps");
}

const QStringList words = {QStringLiteral("Shadow"),  QStringLiteral("Legends"), QStringLiteral("Éclair"),
                           QStringLiteral("Kingdom"), QStringLiteral("Racer"),   QStringLiteral("Tactics"),
                           QStringLiteral("Odyssey"), QStringLiteral("Ärger"),   QStringLiteral("Frontier"),
                           QStringLiteral("Dungeon"), QStringLiteral("夜明け"),  QStringLiteral("Station")};

// Both draws can pick the same word, and word pairs repeat over 600 games; the game number at the
// end keeps the names distinct. The upper bound is size - 1 because the distribution includes both
// ends.
QString gameName(std::mt19937 &rng, int game)
{
    std::uniform_int_distribution<int> pick(0, int(words.size()) - 1);
    return words[pick(rng)] + QLatin1Char(' ') + words[pick(rng)] + QStringLiteral(" %1").arg(game);
}

// The root goes into LauncherPath even for a game in another library, since the client itself
// lives there. The name doubles as installdir. Nothing is escaped here, so a name or root with a
// quote or backslash would break the file's syntax.
QString manifest(const QString &appId, const QString &name, const QString &root)
{
    QString text = QStringLiteral("\"AppState\"\n{\n");
    const auto pair = [&text](const QString &indent, const QString &key, const QString &value) {
        text += indent + QLatin1Char('"') + key + QStringLiteral("\"\t\t\"") + value + QStringLiteral("\"\n");
    };
    const QString t = QStringLiteral("\t");
    pair(t, "appid", appId);
    pair(t, "universe", "1");
    pair(t, "LauncherPath", root + QStringLiteral("/ubuntu12_32/steam"));
    pair(t, "name", name);
    pair(t, "StateFlags", "4");
    pair(t, "installdir", name);
    pair(t, "LastUpdated", "1731234567");
    pair(t, "LastPlayed", "1733012345");
    pair(t, "SizeOnDisk", "48127523840");
    pair(t, "StagingSize", "0");
    pair(t, "buildid", "16231234");
    pair(t, "LastOwner", "76561198000000000");
    pair(t, "DownloadType", "1");
    pair(t, "UpdateResult", "0");
    pair(t, "BytesToDownload", "5123456789");
    pair(t, "BytesDownloaded", "5123456789");
    pair(t, "BytesToStage", "12345678901");
    pair(t, "BytesStaged", "12345678901");
    pair(t, "TargetBuildID", "16231234");
    pair(t, "AutoUpdateBehavior", "0");
    pair(t, "AllowOtherDownloadsWhileRunning", "0");
    pair(t, "ScheduledAutoUpdate", "0");
    text += QStringLiteral("\t\"InstalledDepots\"\n\t{\n");
    // Depot ids follow from the app id: app 200170 gets depots 200171 and 200172.
    for (int depot = 1; depot <= 2; ++depot) {
        text += QStringLiteral("\t\t\"%1\"\n\t\t{\n").arg(appId.toInt() + depot);
        pair(QStringLiteral("\t\t\t"), "manifest", "7208273349323744823");
        pair(QStringLiteral("\t\t\t"), "size", "24063761920");
        text += QStringLiteral("\t\t}\n");
    }
    text += QStringLiteral("\t}\n\t\"SharedDepots\"\n\t{\n\t\t\"228989\"\t\t\"228980\"\n\t}\n");
    text += QStringLiteral("\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n");
    text += QStringLiteral("\t\"MountedConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n}\n");
    return text;
}

// These are in the form the file stores, as appBlock copies them between quotes unchanged. The C++
// literal \\\" therefore puts \" into the file, which a reader must turn back into a plain quote.
const QStringList launchLines = {
    QStringLiteral("-novid -console"),
    QStringLiteral("gamemoderun %command%"),
    QStringLiteral("PROTON_LOG=1 %command%"),
    QStringLiteral("WINEDLLOVERRIDES=\\\"dinput8=n,b\\\" %command%"),
    QStringLiteral(
        "GALLIUM_HUD=\\\"fps,GPU-load,VRAM-usage\\\" GALLIUM_HUD_VISIBLE=false GALLIUM_HUD_TOGGLE_SIGNAL=10 "
        "%command% -console"),
    QStringLiteral(
        "TARVIKSURGE=1 tarviksurge-gamescope -w 1280 -h 720 -W 1920 -H 1080 -F fsr -r 45 -- %command%"),
    QStringLiteral("mangohud %command% -dx11"),
};

// Takes one draw per character. The string starts uninitialized, which is fine because the loop
// overwrites every character before it is read; the range 0 to 15 keeps the terminating zero of
// digits out of reach.
QString hex(std::mt19937 &rng, int length)
{
    static const char digits[] = "0123456789abcdef";
    std::uniform_int_distribution<int> pick(0, 15);
    QString s(length, Qt::Uninitialized);
    for (QChar &c : s)
        c = QLatin1Char(digits[pick(rng)]);
    return s;
}

// One app block at Steam's depth, in the order and with the keys that real ones have.
QString appBlock(std::mt19937 &rng, const QString &appId, bool withLaunchOptions)
{
    // The remainders below keep the sums within int: the largest time is 1600000000 + 129999999 =
    // 1729999999, under the limit of 2147483647.
    std::uniform_int_distribution<int> any(0, 1 << 30);
    const QString i6 = QStringLiteral("\t\t\t\t\t\t");
    const QString i7 = QStringLiteral("\t\t\t\t\t\t\t");
    QString text = QStringLiteral("\t\t\t\t\t\"") + appId + QStringLiteral("\"\n\t\t\t\t\t{\n");
    const auto pair = [&text](const QString &indent, const QString &key, const QString &value) {
        text += indent + QLatin1Char('"') + key + QStringLiteral("\"\t\t\"") + value + QStringLiteral("\"\n");
    };
    pair(i6, "LastPlayed", QString::number(1600000000 + any(rng) % 130000000));
    pair(i6, "Playtime", QString::number(any(rng) % 50000));
    pair(i6, "Playtime2wks", QString::number(any(rng) % 900));
    // A block with launch options takes one more draw than a block without, so changing which
    // blocks have them also changes all the random values that follow.
    if (withLaunchOptions)
        pair(i6, "LaunchOptions", launchLines[any(rng) % launchLines.size()]);
    // The prefix and 510 digits make 512 characters. Over 3,000 blocks that is about 1.5 MB, a
    // large share of the whole config file.
    pair(i6, "BadgeData", QStringLiteral("02") + hex(rng, 510));
    text += i6 + QStringLiteral("\"cloud\"\n") + i6 + QStringLiteral("{\n");
    pair(i7, "last_sync_state", "synchronized");
    pair(i7, "quota_bytes", QString::number(any(rng)));
    pair(i7, "quota_files", QString::number(any(rng) % 10000));
    pair(i7, "used_bytes", QString::number(any(rng)));
    pair(i7, "used_files", QString::number(any(rng) % 1000));
    text += i6 + QStringLiteral("}\n");
    text += i6 + QStringLiteral("\"autocloud\"\n") + i6 + QStringLiteral("{\n");
    pair(i7, "lastlaunch", QString::number(1700000000 + any(rng) % 30000000));
    pair(i7, "lastexit", QString::number(1700000000 + any(rng) % 30000000));
    text += i6 + QStringLiteral("}\n");
    pair(i6, "ViewedLaunchEULA", "1");
    pair(i6, "ViewedSteamPlay", "1");
    pair(i6, "LaunchingCompatToolName", "proton_experimental");
    pair(i6, "eula_47870", QString::number(any(rng) % 5));
    pair(i6, "LastUpdateBandwidthEstimate", QString::number(any(rng)));
    pair(i6, "GameRecordingStatus", "0");
    pair(i6, "CloudSyncFinishedTime", QString::number(1700000000 + any(rng) % 30000000));
    pair(i6, "SteamDeckCompatStatus", QString::number(any(rng) % 4));
    pair(i6, "LibraryAssetsCacheKey", hex(rng, 40));
    text += QStringLiteral("\t\t\t\t\t}\n");
    return text;
}

} // namespace

QString writeLargeSteamFixture(const QString &home)
{
    // The constant seed makes each run draw the same numbers. The language standard fixes the
    // engine's sequence but not how distributions and shuffle use it, so equal output is to be
    // expected with the same standard library. A draw added or removed changes everything
    // generated after it.
    std::mt19937 rng(20250101);
    const QString rootPath = home + steamDir;
    // The directory has to exist before the next step, because canonicalFilePath returns an empty
    // string for a path that is missing.
    if (!QDir().mkpath(rootPath + QStringLiteral("/steamapps")))
        return {};
    const QString root = QFileInfo(rootPath).canonicalFilePath();

    TreeEntries files;
    QString folders = QStringLiteral("\"libraryfolders\"\n{\n");
    const QStringList libraries{root, home + extraLibraries[0], home + extraLibraries[1]};
    for (int i = 0; i < libraries.size(); ++i) {
        folders +=
            QStringLiteral("\t\"%1\"\n\t{\n\t\t\"path\"\t\t\"%2\"\n\t\t\"label\"\t\t\"\"\n"
                           "\t\t\"contentid\"\t\t\"-4816452137905519235\"\n"
                           "\t\t\"totalsize\"\t\t\"%3\"\n\t\t\"update_clean_bytes_tally\"\t\t\"79795884\"\n"
                           "\t\t\"time_last_update_verified\"\t\t\"1733000000\"\n\t\t\"apps\"\n\t\t{\n")
                .arg(i)
                .arg(libraries[i], i == 0 ? QStringLiteral("0") : QStringLiteral("4000787030016"));
        // Visits the games whose remainder is i, the ones that libraryOf places in this library:
        // library 1 lists games 1, 4, 7 and so on up to 598, which is 200 games.
        for (int game = i; game < largeFixtureGames; game += largeFixtureLibraries)
            folders += QStringLiteral("\t\t\t\"%1\"\t\t\"48127523840\"\n").arg(appIdOf(game));
        folders += QStringLiteral("\t\t}\n\t}\n");
        // The trailing slash tells writeTree to make a directory, so the empty content is not
        // used.
        files.append({libraries[i] + QStringLiteral("/steamapps/common/"), ""});
    }
    files.append({root + QStringLiteral("/steamapps/libraryfolders.vdf"), folders + QStringLiteral("}\n")});

    // Steam's own tools and Lossless Scaling: read, then left out of the game list.
    const QList<std::pair<QString, QString>> tools{{"228980", "Steamworks Common Redistributables"},
                                                   {"1493710", "Proton Experimental"},
                                                   {"1628350", "Steam Linux Runtime 3.0 (sniper)"},
                                                   {"993090", "Lossless Scaling"}};
    // The tools get manifests in the root library but no entry in the apps lists of
    // libraryfolders.vdf and no place in blockIds.
    for (const auto &[appId, name] : tools)
        files.append(
            {root + QStringLiteral("/steamapps/appmanifest_%1.acf").arg(appId), manifest(appId, name, root)});
    // Proton and the runtime are installed with a tool manifest, which tells them from games.
    for (const QString &name :
         {QStringLiteral("Proton Experimental"), QStringLiteral("Steam Linux Runtime 3.0 (sniper)")})
        files.append(
            {root + QStringLiteral("/steamapps/common/") + name + QStringLiteral("/toolmanifest.vdf"),
             "\"manifest\"\n{\n\t\"version\"\t\t\"2\"\n}\n"});

    // Images for games of all three libraries go into the root's cache, whichever library holds
    // the manifest.
    const QString cache = root + QStringLiteral("/appcache/librarycache/");
    QStringList blockIds;
    for (int game = 0; game < largeFixtureGames; ++game) {
        const QString appId = appIdOf(game);
        blockIds.append(appId);
        files.append(
            {libraryOf(home, root, game) + QStringLiteral("/appmanifest_") + appId + QStringLiteral(".acf"),
             manifest(appId, gameName(rng, game), root)});
        // Three cache layouts take turns: game 3 gets a folder with a hash-named image and three
        // fixed names, game 4 a single flat _icon file, game 5 a folder without the hash-named
        // image. The contents are just short markers, not decodable images.
        switch (game % 3) {
        case 0:
            files.append({cache + appId + QLatin1Char('/') + hex(rng, 40) + QStringLiteral(".jpg"), "jpg"});
            files.append({cache + appId + QStringLiteral("/library_600x900.jpg"), "jpg"});
            files.append({cache + appId + QStringLiteral("/logo.png"), "png"});
            files.append({cache + appId + QStringLiteral("/header.jpg"), "jpg"});
            break;
        case 1:
            files.append({cache + appId + QStringLiteral("_icon.jpg"), "jpg"});
            break;
        default:
            files.append({cache + appId + QStringLiteral("/header.jpg"), "jpg"});
            files.append({cache + appId + QStringLiteral("/logo.png"), "png"});
            break;
        }
    }
    // Tops the list up from 600 to 3,000 entries with ids 10, 140, 270 and so on, which stand for
    // apps without a manifest of their own.
    for (int other = 0; blockIds.size() < largeFixtureAppBlocks; ++other)
        blockIds.append(QString::number(10 + other * 130));
    // Mixes the installed games among the rest; otherwise they would be the first 600 blocks and a
    // reader would meet them all early.
    std::shuffle(blockIds.begin(), blockIds.end(), rng);

    QString config = QStringLiteral("\"UserLocalConfigStore\"\n{\n\t\"Broadcast\"\n\t{\n"
                                    "\t\t\"Permissions\"\t\t\"1\"\n\t}\n\t\"WebStorage\"\n\t{\n");
    // Each line holds JSON inside a quoted value, so its quotes are escaped. Collection i takes
    // entries i * 20 to i * 20 + 19, so the 40 lines cover the first 800 entries of the shuffled
    // list.
    for (int i = 0; i < 40; ++i)
        config += QStringLiteral("\t\t\"CollectionStore%1\"\t\t\"{\\\"key\\\":\\\"user-collections.uc-%2\\\","
                                 "\\\"value\\\":{\\\"added\\\":[%3],\\\"removed\\\":[]}}\"\n")
                      .arg(i)
                      .arg(hex(rng, 12), blockIds.mid(i * 20, 20).join(u','));
    config += QStringLiteral("\t}\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n"
                             "\t\t\t\t\"SurveyDate\"\t\t\"2024-11-30\"\n\t\t\t\t\"apps\"\n\t\t\t\t{\n");
    // About 1,050 of the 3,000 blocks get launch options. The draw is made as an argument, hence
    // before any draw inside appBlock.
    std::bernoulli_distribution hasOptions(0.35);
    for (const QString &appId : std::as_const(blockIds))
        config += appBlock(rng, appId, hasOptions(rng));
    // Closes the four nested sections, then adds a separate top-level "Apps". A reader that
    // ignores case and looks for the name without its path could take the wrong one.
    config += QStringLiteral("\t\t\t\t}\n\t\t\t\t\"LastPlayedTimesSyncTime\"\t\t\"1733012345\"\n"
                             "\t\t\t}\n\t\t}\n\t}\n\t\"Apps\"\n\t{\n\t\t\"570\"\n\t\t{\n"
                             "\t\t\t\"OverlayAppEnable\"\t\t\"1\"\n\t\t}\n\t}\n}\n");
    const QString configPath = root + QStringLiteral("/userdata/87654321/config/localconfig.vdf");
    files.append({configPath, config});

    // The entries already carry absolute paths, so the root is just a slash; the doubled slash
    // that results means the same path.
    if (!writeTree(QStringLiteral("/"), files))
        return {};
    return configPath;
}

// Call it after writeLargeSteamFixture: before that the root resolves to an empty string. The
// tools' manifests count too, so a complete tree gives 2 + 604 = 606 paths.
QStringList largeSteamFixtureFiles(const QString &home)
{
    const QString root = QFileInfo(home + steamDir).canonicalFilePath();
    QStringList files{root + QStringLiteral("/userdata/87654321/config/localconfig.vdf"),
                      root + QStringLiteral("/steamapps/libraryfolders.vdf")};
    for (const QString &library :
         {root + QStringLiteral("/steamapps"), home + extraLibraries[0] + QStringLiteral("/steamapps"),
          home + extraLibraries[1] + QStringLiteral("/steamapps")}) {
        // The order is whatever the directory yields, so callers must not rely on it. A library
        // that does not exist contributes nothing.
        const QStringList manifests =
            QDir(library).entryList({QStringLiteral("appmanifest_*.acf")}, QDir::Files, QDir::NoSort);
        for (const QString &name : manifests)
            files.append(library + QLatin1Char('/') + name);
    }
    return files;
}
