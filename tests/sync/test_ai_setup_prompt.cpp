// The prompt that connects the user's AI: the golden text, the worker address
// without its trailing slashes, and one token made and kept.
#include "relay_rig.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Reads the expected text from the folder named by WF_GOLDEN_DIR. The check is an EXPECT because
// ASSERT can't stand in a function that returns a value; a file that doesn't open reads as an
// empty string, so the comparison in the test fails as well.
QString golden() {
    QFile f(QStringLiteral(WF_GOLDEN_DIR "/ai_setup_prompt.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

TEST(AiSetupPrompt, TheRelayBaseWithTrailingSlashesGivesTheGoldenText) {
    RelayRig rig(false);
    rig.defaults.setString("syncURL", "https://relay.example.test/base//");
    rig.secrets.values.insert("syncToken", "relay-token");
    rig.secrets.values.insert("byoai.bearer_token.v1", "ai-token-golden");
    EXPECT_EQ(rig.sync->buildBYOAISetupPrompt(), golden());

    // The worker setting wins, and goes the same way.
    rig.sync->setByoaiWorkerURL(" https://worker.example.test/x/// ");
    // The spaces around the address and the slashes at its end are gone before it is stored, so a
    // path joins with one slash: ".../x" and "/mcp" give ".../x/mcp".
    EXPECT_EQ(rig.defaults.string("byoai.worker_url.v1").valueOr(""), "https://worker.example.test/x");
    const QString withSetting = rig.sync->buildBYOAISetupPrompt();
    EXPECT_TRUE(withSetting.contains("`https://worker.example.test/x/mcp`"));
    EXPECT_TRUE(withSetting.contains("`POST https://worker.example.test/x/api/v1/map/badges`"));
}

TEST(AiSetupPrompt, WithoutAnythingTheDefaultEndpointAndOneTokenMadeAndReused) {
    RelayRig rig(false);
    const QString first = rig.sync->buildBYOAISetupPrompt();
    const QString stored = rig.sync->byoaiToken();
    EXPECT_EQ(stored.size(), 57);
    EXPECT_TRUE(first.contains("`Authorization: Bearer " + stored + "`"));
    EXPECT_EQ(rig.sync->buildBYOAISetupPrompt(), first);
    EXPECT_EQ(rig.sync->byoaiToken(), stored);
    const QString def = rig.sync->defaultWorkerURL();
    // Finds addresses behind a backtick or a method word; group 1 is the address alone, up to the
    // next backtick or space.
    static const QRegularExpression address(QStringLiteral("(?:`|GET |POST )(https?://[^`\\s]+)"));
    int seen = 0;
    for (auto it = address.globalMatch(first); it.hasNext(); ++seen)
        EXPECT_TRUE(it.next().captured(1).startsWith(def + "/"));
    // The count keeps the loop above from passing on a prompt in which nothing matched.
    EXPECT_EQ(seen, 8);
    EXPECT_FALSE(first.endsWith('\n'));

    // A worker setting of slashes alone reads as none.
    RelayRig slashes(false);
    slashes.defaults.setString("byoai.worker_url.v1", "//");
    EXPECT_TRUE(slashes.sync->buildBYOAISetupPrompt().contains("`" + def + "/mcp`"));
}

TEST(AiSetupPrompt, BeforeTheStoreHasLoadedOneTokenServesEveryPromptAndIsKeptOnlyWhenNoneWas) {
    RelayRig rig(false, /*storeLoaded=*/false);
    const QString a = rig.sync->buildBYOAISetupPrompt();
    EXPECT_EQ(rig.sync->buildBYOAISetupPrompt(), a);
    // Until the load it isn't known whether the store holds a token, so the one shown in the
    // prompt must not be written yet.
    EXPECT_EQ(rig.secrets.writes, 0);
    rig.secrets.becomeReady();
    const QString kept = rig.sync->byoaiToken();
    EXPECT_TRUE(a.contains("Bearer " + kept + "`"));

    RelayRig had(false, false);
    had.secrets.values.insert("byoai.bearer_token.v1", "already-there");
    // Asked before the load, this prompt must not lead to a write over the token already stored.
    had.sync->buildBYOAISetupPrompt();
    had.secrets.becomeReady();
    EXPECT_EQ(had.sync->byoaiToken(), "already-there");
    EXPECT_TRUE(had.sync->buildBYOAISetupPrompt().contains("Bearer already-there`"));
}

}  // namespace
