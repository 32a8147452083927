/*
 * Checks how the agent watcher judges coding agents from their transcripts and override files, and
 * how it counts key presses. The tests write files of a chosen age into a TranscriptHome and pass
 * its now to the code under test, so the ages don't hang on the real clock. The static probes are
 * called directly and answer 0 for idle, 1 for working and 2 for waiting on a person. Tests that
 * go through pollAgentState cover what a MicrowaveWatcher adds: overrides, the limit on how often
 * it probes, and remembered tails.
 */
#include "agents/watcher/microwave_agent_watcher.h"
#include "agents/watcher/microwave_watcher.h"
#include "fake_input_sources.h"
#include "transcript_fixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// These samples each end in a newline, so adding them together gives a transcript with one JSON
// object per line.
const QByteArray kText = R"({"type":"assistant","message":{"content":[{"type":"text","text":"Done."}]}})"
                         "\n";
const QByteArray kToolUse = R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Bash"}]}})"
                            "\n";
const QByteArray kEndTurn = R"({"type":"assistant","message":{"stop_reason":"end_turn"}})"
                            "\n";

// The expiry is the one part that varies. Qt::ISODate writes whole seconds, so a fraction of a
// second in expires is lost.
QByteArray overrideJson(const QDateTime &expires) {
    return QByteArray(
               R"({"agent":"codex","reason":"Refactor in flight","createdAt":"2026-12-14T11:00:00Z","expiresAt":")") +
           expires.toString(Qt::ISODate).toUtf8() + "\"}";
}

// Takes ownership of keys, which must come from new and must not be deleted by the test; the
// test's pointer is good for as long as the watcher lives. The companion folder is always handed
// over, so fallback alone decides whether it is searched.
MicrowaveWatcher makeWatcher(const TranscriptHome &h, bool fallback, KeyDownCounter *keys = nullptr) {
    InputSources s;
    s.keys = keys ? std::unique_ptr<KeyDownCounter>(keys) : std::make_unique<FakeKeyDownCounter>();
    s.front = std::make_unique<FakeFrontmostApp>();
    return MicrowaveWatcher(h.appDir(), h.home(), fallback, std::move(s), h.dunloDir());
}

TEST(AgentProbes, AntigravitySessions) {
    struct Session {
        QString name;
        QByteArray content;
        double age;
    };
    struct Case {
        const char *what;
        QList<Session> sessions;
        int expected;
    };
    const QByteArray run = "{\"step\":\"run_command\",\"cmd\":\"make\"}\n{\"note\":\"thinking\"}\n";
    // The question is fourth from the end when empty lines are passed over. If both the blank line
    // and the empty piece after the last newline counted, it would fall out of the last four and
    // the result would be 1.
    QByteArray questionLast4 = "{\"a\":1}\n{\"type\":\"ask_question\"}\n{\"b\":2}\n\n{\"c\":3}\n";
    // Four lines follow the question, which makes it the fifth from the end.
    QByteArray questionEarlier = "{\"type\":\"ask_question\"}\n{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n{\"d\":4}\n";
    // The ages sit on both sides of two limits: with a tool in the tail a session works at 40 s
    // but not at 80 s, without one it works at 10 s but not at 40 s. The tool in run is not in the
    // last line, so the whole tail has to be searched. With one session waiting and another
    // working, working wins.
    const Case cases[] = {
        {"a tool in the tail, 40 s old", {{"s1", run, 40}}, 1},
        {"a tool in the tail, 80 s old", {{"s1", run, 80}}, 0},
        {"no tool, 40 s old", {{"s1", "{\"note\":\"thinking\"}\n", 40}}, 0},
        {"fresh, 10 s old", {{"s1", "{\"note\":\"thinking\"}\n", 10}}, 1},
        {"a question in the last four lines", {{"s1", questionLast4, 10}}, 2},
        {"a question before the last four lines", {{"s1", questionEarlier, 10}}, 1},
        {"a question, and another session working", {{"s1", questionLast4, 10}, {"s2", "{\"x\":1}\n", 5}}, 1},
        {"hidden session folders are skipped", {{".s1", run, 5}}, 0},
    };
    for (const Case &c : cases) {
        TranscriptHome h;
        for (const Session &s : c.sessions) h.agy(s.name, s.content, s.age);
        EXPECT_EQ(MicrowaveWatcher::probeAntigravity(h.agyDir(), h.now), c.expected) << c.what;
    }
}

TEST(AgentProbes, ClaudeCodeTranscripts) {
    struct Case {
        const char *what;
        QString rel;
        QByteArray content;
        double age;
        int expected;
    };
    // At 50 s the last line decides: a tool use or tool result there gives 1, while a tool use
    // followed by a plain reply gives 0. A finished turn waits for a person at 15 s and is idle at
    // 25 s. The skipped files are 5 s old with a tool in use, so they would give 1 if they were
    // read.
    const Case cases[] = {
        {"finished turn, 15 s old", "-home-me-proj/a.jsonl", kText + kEndTurn, 15, 2},
        {"finished turn, 25 s old", "-home-me-proj/a.jsonl", kText + kEndTurn, 25, 0},
        {"tool in use, 50 s old", "-home-me-proj/a.jsonl", kText + kToolUse, 50, 1},
        {"tool result, 50 s old", "-home-me-proj/a.jsonl",
         kText + R"({"type":"tool_result","x":1})"
                 "\n",
         50, 1},
        {"plain reply, 50 s old", "-home-me-proj/a.jsonl", kToolUse + kText, 50, 0},
        {"fresh, 20 s old", "-home-me-proj/a.jsonl", kText, 20, 1},
        {"tool in use, 80 s old", "-home-me-proj/a.jsonl", kToolUse, 80, 0},
        {"nested sub-folder", "-home-me-proj/sub/agents/b.jsonl", kToolUse, 50, 1},
        {"a .json file is never read", "-home-me-proj/a.json", kToolUse, 5, 0},
        {"hidden folders are skipped", "-home-me-proj/.cache/a.jsonl", kToolUse, 5, 0},
        {"hidden files are skipped", "-home-me-proj/.a.jsonl", kToolUse, 5, 0},
    };
    for (const Case &c : cases) {
        TranscriptHome h;
        h.claude(c.rel, c.content, c.age);
        EXPECT_EQ(MicrowaveWatcher::probeClaude(h.claudeDir(), h.now), c.expected) << c.what;
    }
}

TEST(AgentProbes, IndexedClaudeProbeFollowsEveryChange) {
    TranscriptHome h;
    h.claude("p/old.jsonl", kToolUse, 3600);
    // One index lives through all the steps, so it has to notice each change by itself. With eight
    // probes and fewer than 6 full walks allowed at the end, at least three probes must do without
    // a walk.
    TranscriptIndex index(QFile::encodeName(h.claudeDir()));
    struct Step {
        const char *what;
        std::function<void()> change;
        int expected;
    };
    // The steps build on each other, so their order matters. The old transcript finishes and gives
    // 2, the new session lifts the answer to 1, and removing that session's folder brings back the
    // 2 of the one still waiting.
    const Step steps[] = {
        {"only an old transcript", [] {}, 0},
        {"the old one is written to", [&] { h.claude("p/old.jsonl", kToolUse, 50); }, 1},
        {"it finishes its turn", [&] { h.claude("p/old.jsonl", kText + kEndTurn, 10); }, 2},
        {"a new session in a new folder", [&] { h.claude("q/deep/new.jsonl", kToolUse, 5); }, 1},
        {"that folder is removed", [&] { QDir(h.claudeDir() + "/q").removeRecursively(); }, 2},
        {"the remaining one is deleted", [&] { QFile::remove(h.claudeDir() + "/p/old.jsonl"); }, 0},
        {"the whole projects folder goes", [&] { QDir(h.claudeDir()).removeRecursively(); }, 0},
        {"and comes back with a session", [&] { h.claude("r/a.jsonl", kToolUse, 5); }, 1},
    };
    for (const Step &s : steps) {
        s.change();
        EXPECT_EQ(MicrowaveWatcher::probeClaude(index, h.now), s.expected) << s.what;
        // The probe without an index starts from the folder each time and must agree, which shows
        // that a wrong expectation isn't hidden by the index.
        EXPECT_EQ(MicrowaveWatcher::probeClaude(h.claudeDir(), h.now), s.expected) << s.what;
    }
    // After the first walk, the plain changes to files came from inotify.
    EXPECT_LT(index.fullWalks(), 6);
}

TEST(AgentProbes, MissingFoldersGiveIdle) {
    TranscriptHome h;
    EXPECT_EQ(MicrowaveWatcher::probeAntigravity(h.agyDir(), h.now), 0);
    EXPECT_EQ(MicrowaveWatcher::probeClaude(h.claudeDir(), h.now), 0);
    // An idle state still has a runway of 20 and no text.
    EXPECT_EQ(MicrowaveWatcher::probeAgents(h.appDir(), h.agyDir(), h.claudeDir(), h.dunloDir(), h.now),
              AgentRunwayState(AgentStatus::idle, {}, 20, std::nullopt, h.now));
}

TEST(AgentProbes, TailCutInsideAMultiByteCharacterStillCounts) {
    TranscriptHome h;
    // "é" is two bytes; 8192 bytes from the end falls between them.
    QByteArray body = "{\"text\":\"";
    while (body.size() < 9000) body += "\xc3\xa9";
    // body grows by two bytes a turn, so the cut may land on the first byte of an "é" instead of
    // its second. One more byte at the end moves the cut forward by one, onto the second byte,
    // whose top bits are 10.
    if ((uchar((body + "\"}\n" + kToolUse).right(MicrowaveWatcher::tailBytes)[0]) & 0xC0) != 0x80) body += 'x';
    body += "\"}\n";
    QByteArray file = body + kToolUse;
    const qint64 cut = file.size() - MicrowaveWatcher::tailBytes;
    ASSERT_EQ(uchar(file[cut]) & 0xC0, 0x80) << "the fixture must cut a character";
    h.claude("p/a.jsonl", file, 50);
    // At 50 s nothing but the tool use gives 1, so the tail was decoded in spite of the half
    // character at its start.
    EXPECT_EQ(MicrowaveWatcher::probeClaude(h.claudeDir(), h.now), 1);
    const std::optional<QString> tail = MicrowaveWatcher::readTail(h.claudeDir() + "/p/a.jsonl", 8192);
    ASSERT_TRUE(tail);
    EXPECT_TRUE(tail->endsWith(QString::fromUtf8(kToolUse)));

    // Bytes that aren't UTF-8 at all still give nothing.
    h.claude("p/a.jsonl", kToolUse + "\xff\xfe\n", 50);
    // Both bytes are invalid anywhere in UTF-8, and they stand at the end, not at the cut. The
    // whole tail is refused, so the valid tool use before them doesn't count either.
    EXPECT_FALSE(MicrowaveWatcher::readTail(h.claudeDir() + "/p/a.jsonl", 8192));
    EXPECT_EQ(MicrowaveWatcher::probeClaude(h.claudeDir(), h.now), 0);
}

TEST(AgentProbes, CombinedState) {
    TranscriptHome h;
    h.agy("s1", "{\"x\":1}\n", 5);
    h.claude("p/a.jsonl", kToolUse, 5);
    // Two working agents give a runway of 25 and a text made of their short names; Claude Code
    // alone, below, gives 20 and its full name.
    EXPECT_EQ(MicrowaveWatcher::probeAgents(h.appDir(), h.agyDir(), h.claudeDir(), std::nullopt, h.now),
              AgentRunwayState(AgentStatus::cooking, {"agy", "claude"}, 25, QString("agy + claude running"), h.now));

    TranscriptHome c;
    c.claude("p/a.jsonl", kToolUse, 5);
    EXPECT_EQ(MicrowaveWatcher::probeAgents(c.appDir(), c.agyDir(), c.claudeDir(), std::nullopt, c.now),
              AgentRunwayState(AgentStatus::cooking, {"claude"}, 20, QString("Claude Code running"), c.now));

    TranscriptHome w;  // a waiting Antigravity session, Claude Code idle
    w.agy("s1", "{\"type\":\"ask_question\"}\n", 5);
    EXPECT_EQ(MicrowaveWatcher::probeAgents(w.appDir(), w.agyDir(), w.claudeDir(), std::nullopt, w.now).status,
              AgentStatus::needsHuman);
}

TEST(AgentProbes, RunwayOverrides) {
    struct Case {
        const char *what;
        std::optional<qint64> appExpiresIn, dunloExpiresIn;  // seconds from now
        bool fallback;
        std::optional<qint64> runway;  // nothing: the override is not used
    };
    // The minutes are rounded up and never below 5: 730 s is 12.2 minutes and gives 13, while 90 s
    // is 1.5 minutes and gives 5. An expiry equal to now has already passed.
    const Case cases[] = {
        {"90 s left", 90, {}, true, 5},
        {"12 min 10 s left", 730, {}, true, 13},
        {"expired here, valid in the companion folder", -10, 1500, true, 25},
        {"companion folder not searched without the fallback", -10, 1500, false, {}},
        {"expiring exactly now", 0, {}, true, {}},
    };
    for (const Case &c : cases) {
        TranscriptHome h;
        if (c.appExpiresIn) h.write("app/runway-override.json", overrideJson(h.now.addSecs(*c.appExpiresIn)), 0);
        if (c.dunloExpiresIn) h.write("dunlo/runway-override.json", overrideJson(h.now.addSecs(*c.dunloExpiresIn)), 0);
        MicrowaveWatcher w = makeWatcher(h, c.fallback);
        const AgentRunwayState s = w.pollAgentState(h.now, false);
        if (c.runway) {
            EXPECT_EQ(
                s, AgentRunwayState(AgentStatus::cooking, {"codex"}, *c.runway, QString("Refactor in flight"), h.now))
                << c.what;
        } else {
            EXPECT_EQ(s.status, AgentStatus::idle) << c.what;
        }
    }

    TranscriptHome bad;  // an undecodable override is skipped
    // Well-formed JSON, but without createdAt. The fresh transcript shows that the watcher goes on
    // to the probes after skipping it.
    bad.write("app/runway-override.json", R"({"agent":"codex","reason":"x","expiresAt":"2026-12-14T13:00:00Z"})", 0);
    bad.claude("p/a.jsonl", kToolUse, 5);
    EXPECT_EQ(makeWatcher(bad, false).pollAgentState(bad.now, false).activeAgents, QStringList{"claude"});
}

TEST(AgentProbes, ProbesAtMostEveryTwoSeconds) {
    TranscriptHome h;
    MicrowaveWatcher w = makeWatcher(h, false);
    EXPECT_EQ(w.pollAgentState(h.now, false).status, AgentStatus::idle);
    h.claude("p/a.jsonl", kToolUse, 0);
    // The transcript is new since the first poll, but 1.5 s is too soon for another probe, so the
    // earlier answer is given again. The true in the next call forces a probe.
    EXPECT_EQ(w.pollAgentState(h.now.addMSecs(1500), false).status, AgentStatus::idle);
    EXPECT_EQ(w.pollAgentState(h.now.addMSecs(1500), true).status, AgentStatus::cooking);

    // A new watcher starts with no earlier probe, so the interval below is measured from its own
    // first poll.
    MicrowaveWatcher again = makeWatcher(h, false);
    h.claude("p/a.jsonl", kText, 60);  // old plain reply: idle
    EXPECT_EQ(again.pollAgentState(h.now, false).status, AgentStatus::idle);
    h.claude("p/a.jsonl", kToolUse, 0);
    // Exactly 2 s is enough for a new probe.
    EXPECT_EQ(again.pollAgentState(h.now.addSecs(2), false).status, AgentStatus::cooking);
    // A clock set back does not pin the stale state for the lost time.
    h.claude("p/a.jsonl", kText, 700);
    // The file is 700 s old at h.now and so 100 s old at this earlier time, which is idle. Holding
    // on to the last answer would give cooking.
    EXPECT_EQ(again.pollAgentState(h.now.addSecs(-600), false).status, AgentStatus::idle);
}

TEST(KeyCounter, WrapAroundAndJumps) {
    TranscriptHome h;
    // The test keeps this pointer to move the counter; the watcher made below owns the object.
    auto *keys = new FakeKeyDownCounter(0xFFFFFFFFu - 5);  // 6 below 2^32
    MicrowaveWatcher w = makeWatcher(h, false, keys);
    const QDateTime t = h.now;

    // From 2^32 - 6 up to 3 is 6 + 3 = 9 presses when the difference is taken modulo 2^32.
    keys->value = 3;
    EXPECT_EQ(w.pollHardwareKeyDown(t), 9);
    EXPECT_EQ(w.stateMachine.keystrokesPerMinute(t), 9);

    EXPECT_EQ(w.pollHardwareKeyDown(t.addMSecs(500)), 0);  // unchanged

    // 501 is refused here and 500 is counted at the end, so the limit lies between them. The poll
    // still drops the 9 presses from 61 s ago.
    keys->value += 501;  // a jump: not counted, only prunes
    EXPECT_EQ(w.pollHardwareKeyDown(t.addSecs(61)), 0);
    EXPECT_EQ(w.stateMachine.keyBuckets.size(), 0);

    keys->value -= 2;  // went backwards: wraps to a huge change, not counted
    EXPECT_EQ(w.pollHardwareKeyDown(t.addSecs(62)), 0);

    // The counter goes from 502 to 1002. A refused change must still become the new starting
    // point: measured from the 3 of the first poll, this would be 999 and be refused.
    keys->value += 500;
    EXPECT_EQ(w.pollHardwareKeyDown(t.addSecs(63)), 500);
}

TEST(KeyCounter, TheControllersReadingCoversExactlyTheLastMinuteAndForgetsNothing) {
    TranscriptHome h;
    auto *keys = new FakeKeyDownCounter;
    InputSources s;
    s.keys.reset(keys);
    MicrowaveAgentWatcher w(h.appDir(), h.home(), false, std::move(s));
    keys->press(3);
    w.pollHardwareKeyDown(h.now);
    keys->press(4);
    w.pollHardwareKeyDown(h.now.addSecs(30));
    // The 3 presses at 0 s still count at exactly 60 s and are gone at 60.5 s; the 4 at 30 s last
    // until 90 s in the same way. Reading 1 s after 90.5 s gives 7 again, so a reading must not
    // remove what it finds too old.
    const std::pair<double, int> readings[] = {{0, 7}, {60, 7}, {60.5, 4}, {90, 4}, {90.5, 0}, {1, 7}};
    for (auto [seconds, expected] : readings)  // the last reads an earlier minute again
        EXPECT_EQ(w.keystrokesPerMinute(h.now.addMSecs(qint64(seconds * 1000))), expected) << seconds;
    // Both groups of presses are still stored after the latest reading.
    EXPECT_EQ(w.watcher().stateMachine.keyBuckets.size(), 2);
}

TEST(AgentProbes, CompanionFolderOfTheOverrideFallback) {
    // The environment belongs to the whole process, so the value is put back at the end for the
    // tests that follow. A null array stands for a variable that wasn't set, and it is then unset
    // again.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    struct Case {
        const char *what;
        bool fallback;
        std::optional<QString> given;
        QByteArray dataHome;
        QString home;
        std::optional<QString> expected;
    };
    // The cases follow the order of choice: nothing at all without the fallback, even when a
    // folder is given, then the folder given, then an absolute XDG_DATA_HOME, and last
    // .local/share under the home folder.
    const Case cases[] = {
        {"no fallback", false, QString("/given"), "/data", "/home/me", std::nullopt},
        {"the folder given", true, QString("/given"), "/data", "/home/me", QString("/given")},
        {"XDG_DATA_HOME", true, std::nullopt, "/data", "/home/me", QString("/data/Dunlo")},
        {"a relative XDG_DATA_HOME is ignored", true, std::nullopt, "data", "/home/me",
         QString("/home/me/.local/share/Dunlo")},
        {"no XDG_DATA_HOME", true, std::nullopt, "", "/home/me", QString("/home/me/.local/share/Dunlo")},
        {"no home either", true, std::nullopt, "", "", std::nullopt},
    };
    for (const Case &c : cases) {
        qputenv("XDG_DATA_HOME", c.dataHome);
        const MicrowaveWatcher w("/app", c.home, c.fallback, unavailableInputSources("test"), c.given);
        qputenv("XDG_DATA_HOME", "/changed-later");  // read once, when the watcher is made
        EXPECT_EQ(w.dunloFallbackDir(), c.expected) << c.what;
    }
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

// A FIFO with no writer (opening it blocking would wait for good), a folder,
// or a file too large, where the watcher expects a file: skipped, never waited on.
TEST(AgentProbes, FilesThatAreNotRegularOrTooLargeAreSkipped) {
    // mkfifo doesn't create parent folders, so they are made first. The ASSERT leaves the lambda
    // alone and not the test around it. An age of 5 s makes the FIFO look like a live transcript,
    // so age can't be the reason it is skipped.
    const auto fifo = [](const TranscriptHome &h, const QString &rel) {
        QDir().mkpath(QFileInfo(h.path(rel)).path());
        ASSERT_EQ(mkfifo(QFile::encodeName(h.path(rel)).constData(), 0600), 0);
        h.setAge(h.path(rel), 5);
    };
    TranscriptHome h;
    fifo(h, "app/runway-override.json");
    h.write("dunlo/runway-override.json", overrideJson(h.now.addSecs(600)), 0);
    fifo(h, "home/.claude/projects/p/a.jsonl");
    fifo(h, "home/.gemini/antigravity-cli/brain/s1/.system_generated/logs/transcript.jsonl");
    EXPECT_FALSE(MicrowaveWatcher::readTail(h.claudeDir() + "/p/a.jsonl", MicrowaveWatcher::tailBytes));
    EXPECT_FALSE(MicrowaveWatcher::readOverride(h.appDir()));
    EXPECT_EQ(MicrowaveWatcher::probeAntigravity(h.agyDir(), h.now), 0);
    EXPECT_EQ(MicrowaveWatcher::probeClaude(h.claudeDir(), h.now), 0);
    // The FIFO in the app folder doesn't stop the search: the override in the companion folder is
    // found and names codex.
    EXPECT_EQ(makeWatcher(h, true).pollAgentState(h.now, false).activeAgents, QStringList{"codex"});

    // The override file is read up to 64 KiB: a valid one just past that is not used.
    const struct {
        qint64 size;
        bool used;
    } sizes[] = {{MicrowaveWatcher::overrideMaxBytes, true}, {MicrowaveWatcher::overrideMaxBytes + 1, false}};
    for (const auto &c : sizes) {
        TranscriptHome o;
        QByteArray json = overrideJson(o.now.addSecs(600));
        // Spaces after the closing brace are valid JSON, so the two files differ in size and in
        // nothing else that matters.
        json += QByteArray(c.size - json.size(), ' ');
        o.write("app/runway-override.json", json, 0);
        EXPECT_EQ(bool(MicrowaveWatcher::readOverride(o.appDir())), c.used) << c.size;
    }
}

// Thousands of transcripts touched at once (a copied or restored folder): one
// probe reads a bounded number of tails, newest first; the others are read by
// the next probes, and a tail once read is not read again while unchanged.
TEST(AgentProbes, AProbeReadsABoundedNumberOfTailsAndTheRestAtTheNextProbes) {
    TranscriptHome h;
    // Two full probes leave 50 plain transcripts and the oldest one, so the third probe has 51
    // tails to read.
    const int plain = 2 * MicrowaveWatcher::tailReadsPerProbe + 50;
    // The ages start at 40 s, where a plain reply is idle, and must stay below the 70 s of the
    // oldest file for it to be read last. At 0.1 s apart that holds for up to 300 files, so for a
    // tailReadsPerProbe of at most 125.
    for (int i = 0; i < plain; ++i) h.claude(QStringLiteral("p/s%1.jsonl").arg(i), kText, 40 + i * 0.1);
    h.claude("p/oldest.jsonl", kToolUse, 70);  // a tool in use: working, but read last
    MicrowaveWatcher w = makeWatcher(h, false);

    QList<int> reads;
    AgentStatus status = AgentStatus::idle;
    // The loop ends as soon as the working transcript is found; five rounds are a stop in case it
    // never is. Polling is forced because the time stands still.
    for (int probe = 0; probe < 5 && status == AgentStatus::idle; ++probe) {
        status = w.pollAgentState(h.now, true).status;
        reads << w.tails().readsThisProbe();
    }
    EXPECT_EQ(status, AgentStatus::cooking);
    const int perProbe = MicrowaveWatcher::tailReadsPerProbe;
    EXPECT_EQ(reads, (QList<int>{perProbe, perProbe, plain + 1 - 2 * perProbe}));

    EXPECT_EQ(w.pollAgentState(h.now, true).status, AgentStatus::cooking);
    // The tool use still counts although nothing was read, so the answer came from the remembered
    // tail.
    EXPECT_EQ(w.tails().readsThisProbe(), 0);
    // By itself the finished turn would mean waiting for a person, but the oldest transcript is
    // still working and takes precedence.
    h.claude("p/s0.jsonl", kEndTurn, 1);  // changed: read again, and now the newest
    EXPECT_EQ(w.pollAgentState(h.now, true).status, AgentStatus::cooking);
    EXPECT_EQ(w.tails().readsThisProbe(), 1);
}

TEST(KeyCounter, UnavailableSourcesNeverStartAStare) {
    TranscriptHome h;
    MicrowaveWatcher w(h.appDir(), h.home(), false, unavailableInputSources("Wayland session"));
    EXPECT_FALSE(w.inputAvailable());
    // A source that isn't there counts as no presses rather than as an error.
    EXPECT_EQ(w.pollHardwareKeyDown(h.now), 0);
    const std::optional<QString> front = w.frontmostBundleID();
    EXPECT_FALSE(front);
    const AgentRunwayState cooking(AgentStatus::cooking, {"claude"}, 25, std::nullopt, h.now);
    MicrowaveStateMachine &m = w.stateMachine;
    // The first call gives a stare the chance to begin and the second, 200 s later, would show it.
    // The agent is cooking in both, so the unknown front app is what keeps the decision idle.
    m.evaluate(h.now, WorkMode::elastic, true, false, cooking, MicrowaveStateMachine::isWatchedApp(front));
    EXPECT_EQ(m.evaluate(h.now.addSecs(200), WorkMode::elastic, true, false, cooking,
                         MicrowaveStateMachine::isWatchedApp(front)),
              MicrowaveDecision::idle(0, 0));
}

}  // namespace
