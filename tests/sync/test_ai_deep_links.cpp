// Sync links: which link forms apply, what their payloads load, and the
// lockout a lock-now nudge asks for.
#include "relay_rig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Uses the URL-safe alphabet, with '-' and '_' in place of '+' and '/', so the text can stand in a
// query without percent escapes. The '=' padding is dropped unless `padded` asks for it.
QString pack(const QJsonDocument &doc, bool padded = false) {
    QByteArray b = doc.toJson(QJsonDocument::Compact)
                       .toBase64(QByteArray::Base64UrlEncoding |
                                 (padded ? QByteArray::KeepTrailingEquals : QByteArray::OmitTrailingEquals));
    return QString::fromLatin1(b);
}

QJsonObject mission(const QString &title) { return QJsonObject{{"title", title}, {"minutes", 15}}; }

// The size matters: LinkForms recognises this deck by its count of 3, against the single mission
// of the decks it must not be confused with.
const QJsonArray kThree{mission("Walk"), mission("Stretch"), mission("Tea")};

// Holds the one category that the lockout in Payloads is expected to land in.
Catalog outdoorsCatalog() {
    Catalog c;
    c.categories.insert("outdoors", CategoryRule{2, 4});
    return c;
}

TEST(AiDeepLinks, LinkForms) {
    const QString p = pack(QJsonDocument(kThree));
    const QString other = pack(QJsonDocument(QJsonArray{mission("Other")}));
    const QString urlSafe = pack(QJsonDocument(QJsonArray{mission("Tea >> ~~ ??")}));
    // Guards the case that uses it: a payload without both characters would decode the same in
    // either alphabet and prove nothing.
    ASSERT_TRUE(urlSafe.contains('-') && urlSafe.contains('_'));
    struct Case {
        QString link;
        int wantMissions;  // 0: the link doesn't apply
    };
    const QList<Case> cases{
        {"wrenfield://sync?p=" + p, 3},
        {"WrenField://SYNC?p=" + p, 3},  // scheme and host in any case
        {"wrenfield://spin/sync?p=" + p, 3},
        {"wrenfield:///SYNC?p=" + p, 3},                           // the path counts
        {"wrenfield://sync?x=1&payload=" + other + "&p=" + p, 1},  // the first of the two names
        {"wrenfield://sync?p=" + p + "&payload=" + other, 3},
        {"wrenfield://sync?p=%20" + p + "%0A", 3},  // blanks around it
        {"wrenfield://sync?p=" + pack(QJsonDocument(kThree), true), 3},
        {"wrenfield://sync?p=" + urlSafe, 1},  // with both letters of the URL-safe alphabet
        {"wrenfield://other?p=" + p, 0},
        {"fernly://sync?p=" + p, 0},
        {"wrenfield://sync?q=" + p, 0},
        {"wrenfield://sync?p=", 0},
        {"wrenfield://sync?p=" + p.left(p.size() - 6), 0},  // JSON cut short
        {"wrenfield://sync?p=" + pack(QJsonDocument(QJsonArray{1, 2})), 0},
    };
    for (const Case &c : cases) {
        // A new rig for each link, so that missions and the status message start out empty and
        // can't be left over from the link before.
        RelayRig rig(false);
        const auto got = rig.sync->applyBYOAIDeepLink(c.link, outdoorsCatalog());
        EXPECT_EQ(got.has_value(), c.wantMissions > 0) << c.link.toStdString();
        EXPECT_EQ(rig.sync->state().byoaiMissionActivities.size(), c.wantMissions) << c.link.toStdString();
        if (c.wantMissions == 3) {
            EXPECT_EQ(got->summary, "📡 AI Sync: 3 AI missions loaded");
            EXPECT_EQ(rig.sync->lastStatusMessage(), got->summary);
        }
        // A link that doesn't apply must stay silent as well as load nothing.
        if (!got) EXPECT_TRUE(rig.sync->lastStatusMessage().isEmpty()) << c.link.toStdString();
    }
}

// Base64 turns 3 bytes into 4 characters, so one byte left over gives 2 extra characters. Titles
// of one to three letters give three successive JSON lengths, and one of them must leave that
// byte: with "W" the JSON is 28 bytes, which makes 38 characters, and 38 % 4 is 2.
TEST(AiDeepLinks, PaddingOfAPayloadWhoseLengthLeavesTwo) {
    // Find a payload whose unpadded length leaves a remainder of 2.
    for (int n = 0; n < 3; ++n) {
        const QJsonDocument doc(QJsonArray{mission(QString(n + 1, 'W'))});
        const QString p = pack(doc);
        if (p.size() % 4 != 2) continue;
        RelayRig rig(false);
        EXPECT_TRUE(rig.sync->applyBYOAIDeepLink("wrenfield://sync?p=" + p, outdoorsCatalog()));
        return;
    }
    FAIL() << "no payload of that length";
}

TEST(AiDeepLinks, ATitleWithinTheLinkCapIsCutToWhatAScreenShows) {
    RelayRig rig(false);
    // Long, yet inside the link cap: about 46,050 bytes of JSON become some 61,400 base64
    // characters, below 65,536. The link is therefore accepted, and the cut to 300 happens to the
    // title, not to the link.
    const QString title(45000, QLatin1Char('w'));
    const QJsonObject nudge{{"title", title}, {"body", QString(1000, QLatin1Char('b'))}, {"lock_now", true}};
    const auto applied = rig.sync->applyBYOAIDeepLink(
        "wrenfield://sync?p=" + pack(QJsonDocument(QJsonObject{{"nudge", nudge}})), outdoorsCatalog());
    ASSERT_TRUE(applied && applied->lockout);
    EXPECT_EQ(applied->lockout->act.name.size(), 300);
    // The status names the lockout's title, so it stays short only if it is built from the cut
    // title.
    EXPECT_LT(rig.sync->lastStatusMessage().size(), 400);
}

TEST(AiDeepLinks, ALinkOver64KiBIsIgnored) {
    RelayRig rig(false);
    QString link = "wrenfield://sync?p=" + pack(QJsonDocument(kThree)) + "&pad=";
    // Fills an unrelated parameter until the link has 65,537 characters, one too many, and leaves
    // the payload whole. Taking one off gives 65,536, which applies: the limit itself is still
    // allowed, and length alone decides.
    link += QString(64 * 1024 + 1 - link.size(), 'x');
    EXPECT_FALSE(rig.sync->applyBYOAIDeepLink(link, outdoorsCatalog()));
    link.chop(1);
    EXPECT_TRUE(rig.sync->applyBYOAIDeepLink(link, outdoorsCatalog()));
}

TEST(AiDeepLinks, Payloads) {
    // The blanks around the title must be gone from the summary and the activity name. It has no
    // minutes, so the lock falls back to 25.
    const QJsonObject lockNudge{{"title", " STEP OFF GLASS "}, {"body", "20m walk now."}, {"lock_now", true}};
    struct Case {
        const char *name;
        QJsonDocument payload;
        std::optional<QString> wantSummary;  // nothing: doesn't apply
        std::optional<qint64> wantLockMinutes;
        int wantMissions;
    };
    // A copy, so adding minutes here leaves `lockNudge` without them and the first case keeps its
    // default of 25. The 3 is raised to the shortest lock, 5.
    QJsonObject three = lockNudge;
    three.insert("minutes", 3);
    // A summary lists the mission count first and the nudge second, joined by " · ". A payload
    // that yields neither a mission nor a usable nudge counts as not applying: an expired deck, a
    // blank title, or a bare title with no body.
    const QList<Case> cases{
        {"a deck and a lock",
         QJsonDocument(QJsonObject{{"missions", QJsonArray{mission("A"), mission("B")}}, {"nudge", lockNudge}}),
         "📡 AI Sync: 2 AI missions loaded · Lockout: STEP OFF GLASS", 25, 2},
        {"missionDeck when missions isn't one",
         QJsonDocument(QJsonObject{{"missions", 5}, {"missionDeck", QJsonArray{mission("A")}}}),
         "📡 AI Sync: 1 AI missions loaded", std::nullopt, 1},
        {"a top-level nudge", QJsonDocument(QJsonObject{{"title", "Drink water"}, {"body", ""}}),
         "📡 AI Sync: Drink water", std::nullopt, 0},
        {"a title without a body is no nudge", QJsonDocument(QJsonObject{{"title", "Drink water"}}), std::nullopt,
         std::nullopt, 0},
        {"a lock of 3 minutes", QJsonDocument(QJsonObject{{"nudge", three}}),
         "📡 AI Sync: Lockout: STEP OFF GLASS", 5, 0},
        {"all expired",
         QJsonDocument(QJsonArray{QJsonObject{{"title", "Old"}, {"expires_at", "2020-01-01T00:00:00Z"}}}),
         std::nullopt, std::nullopt, 0},
        {"a blank nudge title", QJsonDocument(QJsonObject{{"nudge", QJsonObject{{"title", " "}, {"lock_now", true}}}}),
         std::nullopt, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        RelayRig rig(false);
        const auto got =
            rig.sync->applyBYOAIDeepLink("wrenfield://sync?p=" + pack(c.payload), outdoorsCatalog());
        // Stops the test on a mismatch, since the lines below read `got` and `wantSummary` without
        // checking both again.
        ASSERT_EQ(got.has_value(), c.wantSummary.has_value()) << c.name;
        EXPECT_EQ(rig.sync->state().byoaiMissionActivities.size(), c.wantMissions) << c.name;
        if (!got) continue;
        EXPECT_EQ(got->summary, *c.wantSummary) << c.name;
        EXPECT_EQ(rig.sync->lastStatusMessage(), *c.wantSummary) << c.name;
        EXPECT_EQ(got->lockout.has_value(), c.wantLockMinutes.has_value()) << c.name;
        if (got->lockout) {
            EXPECT_EQ(got->lockout->minutes, *c.wantLockMinutes) << c.name;
            EXPECT_EQ(got->lockout->act.id, "ai-link-lock") << c.name;
            EXPECT_EQ(got->lockout->act.name, "STEP OFF GLASS") << c.name;
            EXPECT_EQ(got->lockout->act.how, "20m walk now.") << c.name;
            EXPECT_EQ(got->lockout->act.category, "outdoors") << c.name;
            EXPECT_EQ(got->lockout->act.emoji, "⚡") << c.name;
            EXPECT_EQ(got->lockout->act.weight, 6) << c.name;
        }
        // The deck is kept in the cache file.
        rig.make();
        // The new client works on the same folder but shares no memory with the old one, so a deck
        // it shows has been stored.
        EXPECT_EQ(rig.sync->state().byoaiMissionActivities.size(), c.wantMissions) << c.name << " after a restart";
    }
}

}  // namespace
