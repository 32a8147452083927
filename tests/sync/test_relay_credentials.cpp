/*
 * Tests where the relay address and token come from and which host a token may go to. A
 * RelayCredentialResolver draws on settings, a secret store, a deployment pair and another
 * program's SQLite file. CredRig owns these outside the resolver, so a second make() on the same
 * rig plays a restart. Time moves only through the manual clock, and counters such as writes,
 * loadAsks and databaseReads show how often a store or file was bothered. The remaining tests call
 * the free functions for paths, files and addresses directly.
 */
#include "fake_manual_clock.h"
#include "open_descriptors.h"
#include "platform/stores/memory_defaults.h"
#include "platform/secrets/memory_secret_store.h"
#include "sync/relay_credentials.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace RelayCredentialRules;

// The key column has no uniqueness rule, so a list may hold the same key twice, and rows go in by
// list order. The values are pasted between single quotes, so they must not contain one
// themselves.
void writeDB(const QString &path, const QList<QPair<QString, QString>> &rows) {
    sqlite3 *db = nullptr;
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE kv (key TEXT, value TEXT);", nullptr, nullptr, nullptr);
    for (const auto &r : rows) {
        const QString sql = QStringLiteral("INSERT INTO kv VALUES ('%1', '%2');").arg(r.first, r.second);
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    // Closing here matters to the descriptor test, which counts what is open once the file has
    // been made.
    sqlite3_close(db);
}

// The resolver keeps using the rig's stores, so a change made to them after make() is seen at the
// next resolve. The rig must therefore outlive each resolver made from it.
struct CredRig {
    QTemporaryDir dir;
    MemoryDefaults defaults;
    MemorySecretStore secrets;
    ManualClock clock;
    // Nothing exists at this path until a test calls writeDB, which makes "no database" the
    // starting point.
    QString db() const { return QDir(dir.path()).filePath("dunlo.db"); }
    RelayCredentialResolver make(CredentialPair deploy = {}, bool allowDB = true) {
        return RelayCredentialResolver(defaults, secrets, std::move(deploy), allowDB, db());
    }
};

// A token from the deployment or the database joins an address only when it belongs to the same
// host; otherwise the answer is "missing" and the token is not sent elsewhere. A token from the
// settings may go with an address from another source. fromFallback is true as soon as either half
// came from outside the settings.
TEST(RelayCredentials, PrecedenceAndHostPairing) {
    struct Case {
        const char *name;
        QString settingURL, settingToken;
        CredentialPair deploy;
        QList<QPair<QString, QString>> db;
        // Both are given or both are absent: the checks below read the token whenever there is an
        // address.
        std::optional<QString> url, token;
        bool fromFallback;
        CredentialProblem problem;
    };
    // The blanks around the token must be trimmed, while the closing slash of the address is kept.
    // The row "other" has to be ignored.
    const auto dbRows = QList<QPair<QString, QString>>{
        {"worker_url", "https://dunlo.example/"}, {"worker_token", " db-token "}, {"other", "x"}};
    // The problems are told apart by what is wrong: plain http to another computer is
    // insecureAddress, a token with a line break is badToken, and an address without a scheme
    // counts as missing. Hosts are compared without regard to case, so "DUNLO.example" takes the
    // token of "dunlo.example", and the path "/v2" plays no part in it. A blank database row is
    // skipped and does not erase an earlier value.
    const QList<Case> cases{
        {"settings",
         "https://mine.example",
         "s-token",
         {},
         dbRows,
         "https://mine.example",
         "s-token",
         false,
         CredentialProblem::none},
        {"setting url, db token for another host",
         "https://mine.example",
         "",
         {},
         dbRows,
         std::nullopt,
         std::nullopt,
         false,
         CredentialProblem::missing},
        {"setting url on the db host takes its token",
         "https://DUNLO.example/v2",
         "",
         {},
         dbRows,
         "https://dunlo.example/v2",
         "db-token",
         true,
         CredentialProblem::none},
        {"deploy pair",
         "",
         "",
         {QString("https://deploy.example"), QString("d-token")},
         dbRows,
         "https://deploy.example",
         "d-token",
         true,
         CredentialProblem::none},
        {"db pair", "", "", {}, dbRows, "https://dunlo.example/", "db-token", true, CredentialProblem::none},
        {"setting token goes with the db url",
         "",
         "s-token",
         {},
         dbRows,
         "https://dunlo.example/",
         "s-token",
         true,
         CredentialProblem::none},
        {"http elsewhere",
         "http://mine.example",
         "s",
         {},
         {},
         std::nullopt,
         std::nullopt,
         false,
         CredentialProblem::insecureAddress},
        {"http loopback",
         "http://127.0.0.1:8080",
         "s",
         {},
         {},
         "http://127.0.0.1:8080",
         "s",
         false,
         CredentialProblem::none},
        {"CR LF token",
         "https://mine.example",
         "a\r\nX-Evil: 1",
         {},
         {},
         std::nullopt,
         std::nullopt,
         false,
         CredentialProblem::badToken},
        {"no scheme", "mine.example", "s", {}, {}, std::nullopt, std::nullopt, false, CredentialProblem::missing},
        {"setting url, deploy token for another host",
         "https://mine.example",
         "",
         {QString("https://deploy.example"), QString("d-token")},
         {},
         std::nullopt,
         std::nullopt,
         false,
         CredentialProblem::missing},
        {"setting url on the deploy host takes its token",
         "https://DEPLOY.example/v2",
         "",
         {QString("https://deploy.example"), QString("d-token")},
         {},
         "https://deploy.example/v2",
         "d-token",
         true,
         CredentialProblem::none},
        {"deploy address without a token, db token for its host",
         "",
         "",
         {QString("https://dunlo.example/v3"), std::nullopt},
         dbRows,
         "https://dunlo.example/v3",
         "db-token",
         true,
         CredentialProblem::none},
        {"deploy address without a token, db token for another host",
         "",
         "",
         {QString("https://deploy.example"), std::nullopt},
         dbRows,
         std::nullopt,
         std::nullopt,
         false,
         CredentialProblem::missing},
        {"a later blank db row leaves the earlier value",
         "",
         "",
         {},
         {{"worker_url", "https://d.example"}, {"worker_token", "t1"}, {"worker_token", "  "}},
         "https://d.example",
         "t1",
         true,
         CredentialProblem::none},
        {"blank db value",
         "",
         "",
         {},
         {{"worker_url", "https://d.example"}, {"worker_token", "   "}},
         std::nullopt,
         std::nullopt,
         false,
         CredentialProblem::missing},
    };
    for (const Case &c : cases) {
        CredRig rig;
        // An empty text in the table means that the key is absent, not that it is stored as empty.
        if (!c.settingURL.isEmpty()) rig.defaults.setString("syncURL", c.settingURL);
        if (!c.settingToken.isEmpty()) rig.secrets.values.insert("syncToken", c.settingToken);
        if (!c.db.isEmpty()) writeDB(rig.db(), c.db);
        // The database is written before the first resolve, since a read that found nothing would
        // be cached.
        auto resolver = rig.make(c.deploy);
        CredentialProblem problem = CredentialProblem::keyringLocked;  // left from before: each answer sets its own
        const auto got = resolver.resolve(rig.clock.now(), &problem);
        EXPECT_EQ(problem, c.problem) << c.name;
        EXPECT_EQ(got.has_value(), c.url.has_value()) << c.name;
        // The check above does not end the test, so both sides are tested before they are read.
        if (got && c.url) {
            EXPECT_EQ(got->baseURL.toString(), *c.url) << c.name;
            EXPECT_EQ(got->token, *c.token) << c.name;
            EXPECT_EQ(got->fromFallback, c.fromFallback) << c.name;
        }
    }
}

TEST(RelayCredentials, TheDatabaseIsReadAtMostEveryThirtySecondsAndNeverWhenSandboxed) {
    CredRig rig;
    auto resolver = rig.make();
    // This first call reads the missing file and remembers that it gave nothing; the next call, at
    // the same time, uses that memory.
    EXPECT_FALSE(resolver.resolve(rig.clock.now()));
    EXPECT_FALSE(resolver.resolve(rig.clock.now())) << "asked again at once";
    writeDB(rig.db(), {{"worker_url", "https://d.example"}, {"worker_token", "t"}});
    rig.clock.advance(10);
    EXPECT_FALSE(resolver.resolve(rig.clock.now())) << "the absent values are cached";
    // 10 and 20 seconds make exactly 30 since the first read: at the limit itself the file is due
    // again.
    rig.clock.advance(20);
    EXPECT_TRUE(resolver.resolve(rig.clock.now()));
    // One read at second 0 and one at second 30; the calls in between added none.
    EXPECT_EQ(resolver.databaseReads(), 2);

    rig.defaults.setString("syncURL", "https://mine.example");
    rig.secrets.values.insert("syncToken", "s");
    // After 60 seconds the cached values are too old to serve, so an unchanged count shows that
    // the file was not needed, not that the cache answered.
    rig.clock.advance(60);
    EXPECT_TRUE(resolver.resolve(rig.clock.now()));
    EXPECT_EQ(resolver.databaseReads(), 2) << "settings with both values never open it";

    // The file holds a usable pair by now, so finding nothing is due to the ban on the database
    // alone.
    auto sandboxed = rig.make({}, false);
    rig.defaults.remove("syncURL");
    EXPECT_FALSE(sandboxed.resolve(rig.clock.now()));
    EXPECT_EQ(sandboxed.databaseReads(), 0);
}

TEST(RelayCredentials, SettingsTrimTheLegacyTokenMovesOnlyOnceStoredAndNothingBeforeTheStoreLoads) {
    CredRig rig;
    auto resolver = rig.make({}, false);
    resolver.setURLSetting("  https://mine.example\n");
    EXPECT_EQ(rig.defaults.string("syncURL").valueOr(""), "https://mine.example");
    // A blank address removes the key instead of storing an empty text.
    resolver.setURLSetting("   ");
    EXPECT_FALSE(rig.defaults.contains("syncURL"));

    resolver.setURLSetting("https://mine.example");
    rig.defaults.setString("syncToken", "legacy");
    {
        CredRig refusing;
        refusing.defaults.setString("syncURL", "https://mine.example");
        refusing.defaults.setString("syncToken", "legacy");
        refusing.secrets.refuseWrites = true;
        auto first = refusing.make({}, false);
        // The store refuses the write, so the old entry in the plain settings is the sole copy. It
        // has to stay there and still be used by resolve.
        first.writes().moveLegacy({"syncToken"});
        EXPECT_TRUE(refusing.defaults.contains("syncToken")) << "kept until the store has it";
        EXPECT_EQ(first.resolve(refusing.clock.now())->token, "legacy");
        refusing.secrets.refuseWrites = false;
        // The store would accept a write now. That the count stays at 1 shows that the remembered
        // refusal holds the resolver back, not the store.
        auto next = refusing.make({}, false);  // the next start: the refusal stands
        next.writes().moveLegacy({"syncToken"});
        EXPECT_EQ(refusing.secrets.writes, 1);
        EXPECT_EQ(next.resolve(refusing.clock.now())->token, "legacy");
    }
    // This store accepts, so the token leaves the plain settings and the next resolve gets it from
    // the store.
    resolver.writes().moveLegacy({"syncToken"});
    EXPECT_FALSE(rig.defaults.contains("syncToken"));
    EXPECT_EQ(resolver.resolve(rig.clock.now())->token, "legacy");

    rig.defaults.setString("syncToken", "   ");
    resolver.writes().moveLegacy({"syncToken"});
    EXPECT_FALSE(rig.defaults.contains("syncToken")) << "a blank one is dropped";

    // The value is in the store from the beginning, but a store built with false has not loaded
    // yet and must not be taken for an empty one.
    MemorySecretStore loading(false);
    loading.values.insert("syncToken", "s");
    RelayCredentialResolver early(rig.defaults, loading, {}, false, rig.db());
    EXPECT_EQ(early.tokenSetting(), "") << "unknown until the store has loaded";
    // The address is still set in the rig's settings, so it is the token alone that is lacking.
    EXPECT_FALSE(early.resolve(rig.clock.now()));
    loading.becomeReady();
    EXPECT_EQ(early.tokenSetting(), "s");
    EXPECT_TRUE(early.resolve(rig.clock.now()));
}

TEST(RelayCredentials, TheStoreIsAskedForOnlyWhenSomeSourceHasAnAddress) {
    struct Case {
        const char *name;
        QString settingURL;
        CredentialPair deploy;
        QList<QPair<QString, QString>> db;
        bool allowDB;
        bool asks;
    };
    // An address is what makes the secrets worth loading; tokens without one cannot be used. The
    // sandboxed case has an address in its file, but the file may not be read, so it counts as
    // none.
    const QList<Case> cases{
        {"nothing anywhere", "", {}, {}, true, false},
        {"tokens without an address", "", {std::nullopt, QString("d")}, {{"worker_token", "t"}}, true, false},
        {"database address, sandboxed", "", {}, {{"worker_url", "https://d.example"}}, false, false},
        {"setting address", "https://mine.example", {}, {}, false, true},
        {"deploy address", "", {QString("https://deploy.example"), QString("d")}, {}, false, true},
        {"database address", "", {}, {{"worker_url", "https://d.example"}}, true, true},
    };
    for (const Case &c : cases) {
        CredRig rig;
        MemorySecretStore loading(false);
        if (!c.settingURL.isEmpty()) rig.defaults.setString("syncURL", c.settingURL);
        if (!c.db.isEmpty()) writeDB(rig.db(), c.db);
        int loaded = 0;
        // The last argument is called when the awaited secrets have loaded, and the test counts
        // the calls.
        RelayCredentialResolver resolver(rig.defaults, loading, c.deploy, c.allowDB, rig.db(), [&] { ++loaded; });
        // The second round comes while the first load is still pending and must not start another.
        for (int round = 0; round < 2; ++round) {
            CredentialProblem problem{};
            EXPECT_FALSE(resolver.resolve(rig.clock.now(), &problem)) << c.name;
            // A pending load is reported as missing too, just like having no address at all;
            // awaitingSecrets() is what tells the two apart.
            EXPECT_EQ(problem, CredentialProblem::missing) << c.name;
        }
        EXPECT_EQ(loading.loadAsks, c.asks ? 1 : 0) << c.name << ": asked once, and only with an address";
        EXPECT_EQ(resolver.awaitingSecrets(), c.asks) << c.name;
        // The store becomes ready in every case, also where nobody asked for it; there the
        // callback has to stay silent.
        loading.becomeReady();
        EXPECT_EQ(loaded, c.asks ? 1 : 0) << c.name;
        EXPECT_FALSE(resolver.awaitingSecrets()) << c.name;
    }
    // A locked store is asked again at each try, so unlocking it lets sync go on.
    CredRig rig;
    MemorySecretStore locked;
    locked.lock();
    rig.defaults.setString("syncURL", "https://mine.example");
    RelayCredentialResolver resolver(rig.defaults, locked, {}, false, rig.db());
    // Unlike a pending load, a locked store counts one more request per resolve, so the count
    // equals the round.
    for (int round = 1; round <= 3; ++round) {
        CredentialProblem problem{};
        EXPECT_FALSE(resolver.resolve(rig.clock.now(), &problem));
        EXPECT_EQ(problem, CredentialProblem::keyringLocked);
        EXPECT_EQ(locked.loadAsks, round);
    }
}

TEST(RelayCredentials, TheUsersTokenGoesOnlyToTheHostItWasStoredFor) {
    const QString a = "https://relay-a.example", b = "https://relay-b.example/v2";
    // Gives the host and the token in one text, or an empty one when nothing resolves, so a single
    // comparison shows what would be sent where. The path "/v2" of the second address does not
    // appear in it.
    auto sentTo = [](RelayCredentialResolver &r, ManualClock &clock, CredentialProblem *problem = nullptr) {
        const auto creds = r.resolve(clock.now(), problem);
        return creds ? creds->baseURL.host() + " " + creds->token : QString();
    };
    {
        SCOPED_TRACE("stored with an address, then the address changes");
        CredRig rig;
        auto r = rig.make({}, false);
        r.setURLSetting(a);
        r.setTokenSetting("tok");
        EXPECT_EQ(sentTo(r, rig.clock), "relay-a.example tok");
        // The token was bound to the first host when it was stored, and changing the address does
        // not bind it anew.
        r.setURLSetting(b);
        CredentialProblem problem = CredentialProblem::none;
        EXPECT_EQ(sentTo(r, rig.clock, &problem), "");
        EXPECT_EQ(problem, CredentialProblem::tokenForAnotherHost);
        r.setTokenSetting("tok");  // typed again, for this address
        EXPECT_EQ(sentTo(r, rig.clock), "relay-b.example tok");
    }
    {
        SCOPED_TRACE("cleared: the token and the host it was stored for go");
        CredRig rig;
        auto r = rig.make({}, false);
        r.setURLSetting(a);
        r.setTokenSetting("tok");
        // A blank token counts as clearing. The host entry has to go with it, or it would later be
        // applied to a different token.
        r.setTokenSetting("  ");
        EXPECT_EQ(sentTo(r, rig.clock), "");
        EXPECT_FALSE(rig.secrets.values.contains("syncToken"));
        EXPECT_FALSE(rig.secrets.values.contains("syncToken.host"));
    }
    {
        SCOPED_TRACE("typed before any address: it takes the first one set");
        CredRig rig;
        auto r = rig.make({}, false);
        r.setTokenSetting("tok");
        // Setting the first address binds the waiting token to its host, so the second address
        // gets nothing although the token was never sent to the first.
        r.setURLSetting(a);
        r.setURLSetting(b);
        EXPECT_EQ(sentTo(r, rig.clock), "");
    }
    {
        SCOPED_TRACE("typed before any address: an address cleared, or one without a host, binds nothing");
        CredRig rig;
        auto r = rig.make({}, false);
        r.setTokenSetting("tok");
        // Taken after the token was stored, so what is compared below is just the writes caused by
        // setting an address.
        const int writes = rig.secrets.writes;
        // Blanks clear the setting, and "mine.example" without a scheme parses as a path and has
        // no host. Either would be nothing to bind to, and the token has to stay free for the real
        // address that follows.
        for (const QString &url : {QString("  "), QString("mine.example")}) {
            r.setURLSetting(url);
            EXPECT_EQ(sentTo(r, rig.clock), "");
        }
        EXPECT_EQ(rig.secrets.writes, writes) << "nothing more was written to the keyring";
        r.setURLSetting(a);
        EXPECT_EQ(sentTo(r, rig.clock), "relay-a.example tok");
    }
    {
        SCOPED_TRACE("typed before any address, sent to the deployment's: the user's own address set later takes it");
        CredRig rig;
        auto r = rig.make({QString("https://deploy.example"), std::nullopt}, false);
        r.setTokenSetting("tok");
        // Sending to the deployment's host does not bind the token; otherwise the user's own
        // address in the next step would be refused it.
        EXPECT_EQ(sentTo(r, rig.clock), "deploy.example tok");
        r.setURLSetting(a);
        EXPECT_EQ(sentTo(r, rig.clock), "relay-a.example tok");
        r.setURLSetting(b);
        EXPECT_EQ(sentTo(r, rig.clock), "");
    }
    {
        SCOPED_TRACE("kept from before hosts were stored: the address the user has set");
        CredRig rig;
        // Put into the store directly, without a host entry, as a token from before hosts were
        // recorded.
        rig.secrets.values.insert("syncToken", "old");
        rig.defaults.setString("syncURL", a);
        auto r = rig.make({}, false);
        // This resolve is itself what binds the token to the first host. Without it, the address
        // set next would be the first one seen and would take the token.
        EXPECT_EQ(sentTo(r, rig.clock), "relay-a.example old");
        rig.defaults.setString("syncURL", b);  // as a second folder with only an address would
        EXPECT_EQ(sentTo(r, rig.clock), "");
    }
}

// The database is another program's: whatever lies at its path, reading it
// leaves no descriptor open and never waits (a FIFO would wait for a writer).
TEST(RelayCredentials, ReadingTheDatabaseLeavesNothingOpenAndWaitsForNothing) {
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        std::optional<QString> token;
    };
    // The maker of each case puts something different at the same path; only a real database gives
    // a token, the others give none without failing.
    const QList<Case> cases{
        {"a database with both values",
         [](const QString &p) { writeDB(p, {{"worker_url", "https://d.example"}, {"worker_token", "t"}}); }, "t"},
        {"a file that is no database",
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // A SQLite file opens with a fixed header text, so a page of "x" is rejected as no
             // database.
             f.write(QByteArray(4096, 'x'));
         },
         std::nullopt},
        {"a FIFO", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         std::nullopt},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath("dunlo.db");
        c.make(path);
        // Counted after the file was made and closed, so a difference later on comes from the
        // read.
        const int before = descriptorsOpenUnder(dir.path());
        // The read runs on its own thread so that a blocking open shows up as a failure here
        // instead of hanging the whole run.
        auto reading = std::async(std::launch::async, [path] { return readDunloDB(path); });
        if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {  // only against a hang
            ADD_FAILURE() << c.name << ": the read waits";
            // A reader stuck in opening the FIFO is released once a writer opens it. O_NONBLOCK
            // makes this open fail at once when there is no reader. Without the release, get()
            // below would wait forever.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);  // lets it go on
        }
        // get() comes before the descriptors are counted, since the count means something only
        // once the read has ended.
        EXPECT_EQ(reading.get().token, c.token) << c.name;
        EXPECT_EQ(descriptorsOpenUnder(dir.path()), before) << c.name;
    }
}

TEST(RelayCredentials, TheDeploymentFileGivesItsTextMembersTrimmed) {
    struct Case {
        const char *name;
        QByteArray file;  // empty: no file
        std::optional<QString> url, token;
    };
    // In the raw string "\n" reaches the JSON parser as an escape and becomes a real line break,
    // which is then trimmed. A number in place of text is treated as absent, and so are blanks and
    // a file that does not exist.
    const QList<Case> cases{
        {"both members", R"({"url": " https://deploy.example ", "token": "d-token\n"})", "https://deploy.example",
         "d-token"},
        {"blank and non-text members", R"({"url": 5, "token": "   "})", std::nullopt, std::nullopt},
        {"no file", "", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath("deploy.json");
        if (!c.file.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        const CredentialPair got = readDeployFile(path);
        EXPECT_EQ(got.url, c.url) << c.name;
        EXPECT_EQ(got.token, c.token) << c.name;
    }
}

TEST(RelayCredentials, JoinPathAndMaskedToken) {
    // The path may come with or without its leading slash, and the two slashes that end the base
    // shrink to one, so both forms give the same address.
    for (const char *path : {"/v1/head", "v1/head"})
        EXPECT_EQ(joinPath(QUrl("https://r.example/base//"), path).toString(), "https://r.example/base/v1/head");
    // A base whose text is no strict address (a blank in its path) is joined the same way.
    for (const char *base : {"https://r.example/my relay", "https://r.example/my relay//"})
        EXPECT_EQ(joinPath(QUrl(base), "/v1/head").path(), "/my relay/v1/head") << base;
    // An escaped slash in the address's path stays escaped.
    EXPECT_EQ(joinPath(QUrl("https://r.example/team%2Fa/"), "v1/head").toString(),
              "https://r.example/team%2Fa/v1/head");
    // The last four characters stay readable so that the user can recognize the token; for an
    // empty token there are no dots either.
    EXPECT_EQ(maskedToken("abcdefgh1234"), "••••1234");
    EXPECT_EQ(maskedToken("ab"), "••••ab");
    EXPECT_EQ(maskedToken(""), "");
    // Characters from "!" to "~" pass. A tab lies below that range and "é" above it, and an empty
    // token is refused as well.
    EXPECT_FALSE(isSendableToken(""));
    EXPECT_FALSE(isSendableToken("tab\there"));
    EXPECT_FALSE(isSendableToken("émoji"));
    EXPECT_TRUE(isSendableToken("A-z_0.9~+/="));
    EXPECT_TRUE(isSendableToken("!~")) << "the first and last printable characters";
}

TEST(RelayCredentials, PlainHttpOnlyToThisComputer) {
    // The whole 127.x.x.x range counts as this computer, while "127.0.0.1.example" is a name that
    // merely begins like it. An IPv4 address mapped into IPv6 is judged by the IPv4 part. ftp is
    // refused even to loopback, and https still needs a host.
    const std::pair<const char *, bool> cases[] = {
        {"https://r.example", true},         {"http://localhost:8080", true},
        {"http://LOCALHOST", true},          {"http://127.0.0.1:8080/x", true},
        {"http://127.200.3.4", true},        {"http://[::1]:8080", true},
        {"http://[::ffff:127.0.0.1]", true}, {"http://128.0.0.1", false},
        {"http://127.0.0.1.example", false}, {"http://[::2]", false},
        {"http://[::ffff:10.0.0.1]", false}, {"http://r.example", false},
        {"ftp://127.0.0.1", false},          {"http://", false},
        {"https:///v1", false},
    };
    for (const auto &[url, allowed] : cases) EXPECT_EQ(isAllowedAddress(QUrl(url)), allowed) << url;
}

// A token kept from before hosts were stored is given the user's address by
// itself, once: a store that would not keep it (a keyring whose prompt the
// user cancelled) is not asked again at every resolve, every few seconds.
TEST(RelayCredentials, TheHostATokenTakesByItselfIsAskedOfTheStoreOnce) {
    CredRig rig;
    rig.secrets.values.insert("syncToken", "old");
    rig.defaults.setString("syncURL", "https://relay-a.example");
    rig.secrets.refuseWrites = true;
    auto r = rig.make({}, false);
    // The refusal concerns storing the host; the token itself stays usable, so each round
    // resolves.
    for (int round = 0; round < 3; ++round) EXPECT_TRUE(r.resolve(rig.clock.now())) << round;
    // Refused writes are counted too, so 1 means a single attempt over the three rounds.
    EXPECT_EQ(rig.secrets.writes, 1);
    // Refused: not asked again for another address, nor at the next start.
    rig.defaults.setString("syncURL", "https://relay-b.example");
    for (int round = 0; round < 3; ++round) EXPECT_TRUE(r.resolve(rig.clock.now())) << round;
    // A new resolver has no memory of its own, so the refusal must have been kept in the rig's
    // stores.
    auto next = rig.make({}, false);
    EXPECT_TRUE(next.resolve(rig.clock.now()));
    EXPECT_EQ(rig.secrets.writes, 1);
}

// Typing a token is one write the store may prompt for: the host it is for
// goes only once the token is kept, so a cancelled prompt is not followed by
// another. A token not kept leaves the one before in place and stands as the
// store's refusal, across a restart, until a typed one is kept.
TEST(RelayCredentials, ATypedTokenIsOneWriteAndOneNotKeptStandsUntilOneIs) {
    CredRig rig;
    rig.defaults.setString("syncURL", "https://relay-a.example");
    rig.secrets.values.insert("syncToken", "old");
    rig.secrets.values.insert("syncToken.host", "relay-a.example");
    rig.secrets.refuseWrites = true;
    auto r = rig.make({}, false);
    // Unset until the callback runs, which tells "never called" from "called with false".
    std::optional<bool> kept;
    r.setTokenSetting("typed", [&](bool ok) { kept = ok; });
    EXPECT_EQ(kept, false);
    EXPECT_EQ(rig.secrets.writes, 1) << "the host was asked for after the token's prompt was cancelled";
    // The refused write must not have cleared or replaced what was there before.
    EXPECT_EQ(r.tokenSetting(), "old");
    EXPECT_TRUE(r.writes().refused("syncToken"));

    auto next = rig.make({}, false);  // a restart
    EXPECT_TRUE(next.writes().refused("syncToken"));
    // After a refusal the resolver makes no writes of its own accord. A token the user types is
    // still tried, as the next step shows.
    EXPECT_FALSE(next.writes().mayWriteByItself());
    rig.secrets.refuseWrites = false;
    kept.reset();
    next.setTokenSetting("typed", [&](bool ok) { kept = ok; });
    EXPECT_EQ(kept, true);
    // One refused attempt from before the restart, then the token and its host.
    EXPECT_EQ(rig.secrets.writes, 3) << "the token, then its host";
    EXPECT_EQ(rig.secrets.values.value("syncToken.host"), "relay-a.example");
    // A typed token that was kept ends the refusal, so writes without the user's action are
    // allowed again.
    EXPECT_TRUE(next.writes().mayWriteByItself());
    EXPECT_EQ(next.resolve(rig.clock.now())->token, "typed");
}

}  // namespace
