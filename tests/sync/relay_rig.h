#pragma once
// A relay client on a fake clock, a memory store and a scripted loopback relay.

#include "fake_manual_clock.h"
#include "fake_relay_server.h"
#include "fake_scheduler.h"
#include "platform/stores/memory_defaults.h"
#include "platform/secrets/memory_secret_store.h"
#include "sync/dispatch_sync.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

inline void ensureApp() {
    static int argc = 1;
    static char name[] = "test_sync";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Runs the event loop until `done` holds; the deadline only guards against a hang.
template <typename F>
bool waitFor(F done) {
    const QDeadlineTimer guard(20000);
    while (!done()) {
        if (guard.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

struct RelayRig {
    QTemporaryDir dir;
    MemoryDefaults defaults;
    MemorySecretStore secrets;
    ManualClock clock;
    FakeScheduler scheduler{clock};  // the requests' deadlines: they fire only as the test moves time
    std::unique_ptr<FakeRelayServer> relay;
    std::unique_ptr<DispatchSync> sync;

    // `storeLoaded` false: the secret store answers only on becomeReady().
    explicit RelayRig(bool credentials = true, bool storeLoaded = true) : secrets(storeLoaded) {
        ensureApp();
        relay = std::make_unique<FakeRelayServer>();
        if (credentials) {
            defaults.setString("syncURL", relay->url().toString());
            secrets.values.insert("syncToken", "relay-token");
        }
        make();
    }

    DispatchSyncSetup setup() {
        DispatchSyncSetup s;
        s.dir = dir.path();
        s.defaults = &defaults;
        s.secrets = &secrets;
        s.clock = &clock;
        s.scheduler = &scheduler;
        s.headSilenceMs = 500;
        s.syncSilenceMs = 500;
        s.pushSilenceMs = 500;
        s.registerSilenceMs = 500;
        return s;
    }

    void make() {
        sync.reset();
        sync = std::make_unique<DispatchSync>(setup());
    }

    // A sync cache left by an earlier run, for the next make() to find.
    bool putCache(const QByteArray &bytes) {
        QFile f(QDir(dir.path()).filePath("sync-cache.json"));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    // One full sync, waited for; returns its outcome.
    bool syncOnce(std::optional<QString> brief = std::nullopt) {
        std::optional<bool> outcome;
        sync->syncNow(std::nullopt, brief, [&](bool ok) { outcome = ok; });
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }));
        return outcome.value_or(false);
    }

    // One AI-link mailbox exchange, waited for; whether it ended.
    bool mailboxOnce() {
        bool ended = false;
        sync->syncBYOAIMailbox("elastic", {}, std::nullopt, Catalog{},
                               [&ended](std::optional<RelayClient::Lockout>) { ended = true; });
        return waitFor([&] { return ended; });
    }
};
