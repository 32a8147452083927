// The command line: every flag, a flag without its values, unknown flags and
// arguments, links, and the help that lists every flag.
#include "app/desktop/launch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The flags without values and the word each leaves in describe().
const std::pair<const char *, const char *> kSwitches[] = {
    {"--fast", "fast"},
    {"--go", "go"},
    {"--spin-demo", "spin-demo"},
    {"--house-selftest", "house-selftest"},
    {"--preview-morning", "preview-morning"},
    {"--test-ding", "test-ding"},
    {"--break-demo", "break-demo"},
    {"--print-setup-prompt", "print-setup-prompt"},
    {"--help", "help"},
    {"-h", "help"},
};

// Everything the parse found but the error, one word each, so a row states all
// of it and a flag that sets more (or less) than its own value shows.
QString describe(const LaunchArgs &a) {
    QStringList w;
    if (a.unit == 1.0)
        w << "fast";
    else if (a.unit != 60.0)
        w << QStringLiteral("unit=%1").arg(a.unit);
    if (a.sandbox) w << "sandbox=" + *a.sandbox;
    if (a.help) w << "help";
    if (a.go) w << "go";
    if (a.spinDemo) w << "spin-demo";
    if (a.houseSelfTest) w << "house-selftest";
    if (a.previewMorning) w << "preview-morning";
    if (a.testDing) w << "test-ding";
    if (a.breakDemo) w << "break-demo";
    if (a.printSetupPrompt) w << "print-setup-prompt";
    if (a.snapshot)
        w << "snapshot=" + a.snapshot->scene + "," + a.snapshot->outPath +
                 (a.snapshot->size ? "," + *a.snapshot->size : QString());
    if (a.keeper)
        w << QStringLiteral("keeper=%1,%2,%3,%4").arg(a.keeper->control).arg(a.keeper->graceMs).arg(a.keeper->lookMs).arg(a.keeper->script);
    for (const QString &link : a.links) w << "link=" + link;
    return w.join(' ');
}

TEST(LaunchArgs, EveryFlagSetsItsOwnValueAndNothingElse) {
    EXPECT_EQ(describe(parseLaunchArgs({"wrenfield"})), "");
    for (const auto &[flag, word] : kSwitches) {
        const LaunchArgs a = parseLaunchArgs({"wrenfield", flag});
        EXPECT_EQ(describe(a), word) << flag;
        EXPECT_FALSE(a.error) << flag;
    }
}

// The lines said for a flag in the snapshot file's place, and for a size that is none.
std::string snapshotFileFlag(const char *flag) {
    return std::string("--snapshot needs a file after the scene, not the flag \"") + flag + "\" (write ./" + flag +
           " for a file of that name)";
}
std::string snapshotBadSize(const char *size) {
    return std::string("bad size \"") + size + "\" for --snapshot (write WIDTHxHEIGHT, each from 1 to 16384, as 1440x900)";
}

TEST(LaunchArgs, CommandLineRules) {
    const char *kKeeperNeeds = "--brief-keeper needs a descriptor, two times in milliseconds and a script after it";
    struct Case {
        QStringList args;  // after the program's path
        const char *found;
        std::string error;  // the whole line, or "" for none
    };
    const Case cases[] = {
        // The sandbox's folder: given, missing at the end, empty, or a flag in its
        // place (refused, never a folder named "--fast", and the flag still read).
        {{"--sandbox", "/tmp/a"}, "sandbox=/tmp/a", ""},
        {{"--sandbox"}, "", "--sandbox needs a folder after it"},
        {{"--sandbox", ""}, "", "--sandbox needs a folder after it"},
        {{"--sandbox", "", "--go"}, "go", "--sandbox needs a folder after it"},
        {{"--sandbox", "--fast"},
         "fast",
         "--sandbox needs a folder after it, not the flag \"--fast\" (write ./--fast for a folder of that name)"},
        {{"--sandbox", "-h"}, "help", "--sandbox needs a folder after it, not the flag \"-h\" (write ./-h for a folder of that name)"},
        {{"--sandbox", "./--fast"}, "sandbox=./--fast", ""},
        {{"--sandbox", "/tmp/a", "--sandbox", "/tmp/b"}, "sandbox=/tmp/a", ""},
        // The snapshot's scene and file, as written, and a size after them if
        // given; with fewer than two after it, or a scene that names no screen,
        // nothing starts.
        {{"--snapshot", "spin", "out.png"}, "snapshot=spin,out.png", ""},
        {{"--snapshot", "spin", "out.png", "800x500", "--fast"}, "fast snapshot=spin,out.png,800x500", ""},
        {{"--snapshot", "spin", "out.png", "--go"}, "go snapshot=spin,out.png", ""},
        {{"--snapshot", "spin", "out.png", "wrenfield://spin"}, "snapshot=spin,out.png link=wrenfield://spin", ""},
        {{"--snapshot", "morning", "out.png"}, "snapshot=morning,out.png", ""},
        {{"--snapshot", "settings-nothing", "out.png"}, "snapshot=settings-nothing,out.png", ""},
        {{"--snapshot", "dashboard-x", "out.png"}, "snapshot=dashboard-x,out.png", ""},
        {{"--snapshot", "evenign", "out.png"},
         "snapshot=evenign,out.png",
         "unknown scene \"evenign\" for --snapshot (scenes: morning, review, preview, pick, break, done, "
         "done-chore, dayoff-reset, dayoff-capacity, evening, house, welcome, warning, spin…, dashboard…, "
         "settings…)"},
        {{"--snapshot", "--go", "out.png"}, "snapshot=--go,out.png", "unknown scene \"--go\" for --snapshot (scenes: "
         "morning, review, preview, pick, break, done, done-chore, dayoff-reset, dayoff-capacity, evening, house, "
         "welcome, warning, spin…, dashboard…, settings…)"},
        {{"--snapshot", "spin"}, "", "--snapshot needs a scene and a file after it: --snapshot SCENE OUT.png [WxH]"},
        {{"--snapshot", "--go"}, "go", "--snapshot needs a scene and a file after it: --snapshot SCENE OUT.png [WxH]"},
        {{"--snapshot"}, "", "--snapshot needs a scene and a file after it: --snapshot SCENE OUT.png [WxH]"},
        // A flag where the file goes is refused and still read as the flag:
        // never a picture named "--fast".
        {{"--snapshot", "spin", "--fast"}, "fast", snapshotFileFlag("--fast")},
        {{"--snapshot", "spin", "--go", "out.png"}, "go", snapshotFileFlag("--go")},
        {{"--snapshot", "spin", "-h"}, "help", snapshotFileFlag("-h")},
        {{"--snapshot", "spin", "./--fast"}, "snapshot=spin,./--fast", ""},
        // The size: a width and a height from 1 to 16384, with a lower-case x;
        // anything else is refused, never drawn at the default size unsaid.
        {{"--snapshot", "spin", "out.png", "1x1"}, "snapshot=spin,out.png,1x1", ""},
        {{"--snapshot", "spin", "out.png", "16384x16384"}, "snapshot=spin,out.png,16384x16384", ""},
        {{"--snapshot", "spin", "out.png", "x1200x800x"}, "snapshot=spin,out.png,x1200x800x", ""},
        {{"--snapshot", "spin", "out.png", "0x0"}, "snapshot=spin,out.png,0x0", snapshotBadSize("0x0")},
        {{"--snapshot", "spin", "out.png", "0x1"}, "snapshot=spin,out.png,0x1", snapshotBadSize("0x1")},
        {{"--snapshot", "spin", "out.png", "1x0"}, "snapshot=spin,out.png,1x0", snapshotBadSize("1x0")},
        {{"--snapshot", "spin", "out.png", "0.4x1"}, "snapshot=spin,out.png,0.4x1", snapshotBadSize("0.4x1")},
        {{"--snapshot", "spin", "out.png", "1x-5"}, "snapshot=spin,out.png,1x-5", snapshotBadSize("1x-5")},
        {{"--snapshot", "spin", "out.png", "16385x1"}, "snapshot=spin,out.png,16385x1", snapshotBadSize("16385x1")},
        {{"--snapshot", "spin", "out.png", "nanx1"}, "snapshot=spin,out.png,nanx1", snapshotBadSize("nanx1")},
        {{"--snapshot", "spin", "out.png", "1200X800"}, "snapshot=spin,out.png,1200X800", snapshotBadSize("1200X800")},
        {{"--snapshot", "spin", "out.png", "1x2x3"}, "snapshot=spin,out.png,1x2x3", snapshotBadSize("1x2x3")},
        {{"--snapshot", "spin", "out.png", "wide"}, "snapshot=spin,out.png,wide", snapshotBadSize("wide")},
        {{"--snapshot", "spin", "out.png", ""}, "snapshot=spin,out.png,", snapshotBadSize("")},
        {{"--snapshot", "spin", "out.png", "-1x5"}, "snapshot=spin,out.png", "unknown flag \"-1x5\" (see wrenfield --help)"},
        // Flags are matched whole; anything else is refused, the first fault named.
        {{"--fsat"}, "", "unknown flag \"--fsat\" (see wrenfield --help)"},
        {{"--fast=1"}, "", "unknown flag \"--fast=1\" (see wrenfield --help)"},
        {{"-fast"}, "", "unknown flag \"-fast\" (see wrenfield --help)"},
        {{"-"}, "", "unknown flag \"-\" (see wrenfield --help)"},
        {{"--go", "--fsat", "--bad"}, "go", "unknown flag \"--fsat\" (see wrenfield --help)"},
        {{"--fsat", "--help"}, "help", "unknown flag \"--fsat\" (see wrenfield --help)"},
        {{"--a\nb"}, "", "unknown flag \"--a\\nb\" (see wrenfield --help)"},
        {{"spin"}, "", "unknown argument \"spin\" (see wrenfield --help)"},
        // Qt's own options are Qt's, with their values, in either dash form;
        // one without its value, or misspelt, is refused like any flag.
        {{"-session", "10d1f-17", "--go"}, "go", ""},
        {{"-platform", "xcb", "wrenfield://spin"}, "link=wrenfield://spin", ""},
        {{"--platform", "offscreen"}, "", ""},
        {{"-style=Fusion", "-reverse", "--fast"}, "fast", ""},
        {{"-style", "Fusion"}, "", ""},
        // Those of the X11 platform, and those Qt takes whatever the platform.
        {{"-name", "wrenfield-work", "--go"}, "go", ""},
        {{"--name", "w", "-title", "Breaks", "-icon", "w.png", "-visual", "33"}, "", ""},
        {{"-display", ":1", "-geometry", "800x600"}, "", ""},
        {{"-nograb", "-dograb", "-testability", "--fast"}, "fast", ""},
        {{"-qmljsdebugger=port:3768", "--go"}, "go", ""},
        {{"-qmljsdebugger", "port:3768"}, "", "unknown flag \"-qmljsdebugger\" (see wrenfield --help)"},
        {{"-name"}, "", "unknown flag \"-name\" (see wrenfield --help)"},
        {{"-name=w"}, "", "unknown flag \"-name=w\" (see wrenfield --help)"},
        {{"-platform"}, "", "unknown flag \"-platform\" (see wrenfield --help)"},
        {{"-platfrom", "xcb"}, "", "unknown flag \"-platfrom\" (see wrenfield --help)"},
        {{"-reverse=1"}, "", "unknown flag \"-reverse=1\" (see wrenfield --help)"},
        // A brief run's keeper: a descriptor, two times and the script, as the program writes them.
        {{"--brief-keeper", "7", "10000", "200", "/d/brief.sh"}, "keeper=7,10000,200,/d/brief.sh", ""},
        {{"--brief-keeper", "0", "0", "0", "-"}, "keeper=0,0,0,-", ""},
        {{"--brief-keeper", "7", "10000", "200"}, "", kKeeperNeeds},
        {{"--brief-keeper", "-1", "10000", "200", "s"}, "", kKeeperNeeds},
        {{"--brief-keeper", "7", "ten", "200", "s"}, "", kKeeperNeeds},
        // Links, in order, in any case of the scheme.
        {{"wrenfield://spin", "--sandbox", "/tmp/a", "WRENFIELD:lock"},
         "sandbox=/tmp/a link=wrenfield://spin link=WRENFIELD:lock",
         ""},
    };
    for (const Case &c : cases) {
        const LaunchArgs a = parseLaunchArgs(QStringList{"wrenfield"} + c.args);
        const std::string line = c.args.join(' ').toStdString();
        EXPECT_EQ(describe(a), QString::fromUtf8(c.found)) << line;
        EXPECT_EQ(a.error.value_or(QString()), QString::fromStdString(c.error)) << line;
    }
}

TEST(LaunchArgs, HelpListsEveryFlag) {
    const QString help = launchHelp();
    for (const auto &[flag, word] : kSwitches) EXPECT_TRUE(help.contains(QLatin1String(flag))) << flag;
    for (const char *flag : {"--sandbox DIR", "--snapshot SCENE OUT.png [WxH]"})
        EXPECT_TRUE(help.contains(QLatin1String(flag))) << flag;
    EXPECT_TRUE(help.contains("wrenfield --sandbox DIR LINK")) << "how a sandbox takes a link";
    // Every scene a snapshot takes, and no line wider than a terminal.
    for (const char *scene : {"morning", "dayoff-capacity", "warning", "spin…", "settings…"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(scene))) << scene;
    for (const QString &line : help.split('\n')) EXPECT_LE(line.size(), 88) << line.toStdString();
    EXPECT_FALSE(help.contains("keeper")) << "the program's own flag for a brief run's keeper is not the user's";
}

}  // namespace
