#pragma once

// The settings tabs on a fake world: the day model over an in-memory store and
// a temporary folder, the settings model with a fake clipboard and place
// search, a recording AppActions, a fake scheduler and fakes of every port.

#include "fake_app_actions.h"
#include "fake_clipboard.h"
#include "fake_ding_port.h"
#include "fake_household_calendar.h"
#include "fake_login_item.h"
#include "fake_manual_clock.h"
#include "fake_relay_settings.h"
#include "fake_scheduler.h"
#include "model/brain.h"
#include "platform/stores/memory_defaults.h"
#include "platform/opener/recording_opener.h"
#include "platform/places/place_search.h"
#include "settings/settings_model.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

// Answers each search when the test says so: `answers` in order, none once they run out.
class FakePlaceSearch final : public PlaceSearch {
public:
    void search(const QString &query, std::function<void(PlaceAnswer)> done) override {
        queries << query;
        waiting.push_back(std::move(done));
    }
    void answer(std::optional<PlaceMatch> place) {
        auto done = std::move(waiting.front());
        waiting.erase(waiting.begin());
        done(PlaceAnswer{place, {}});
    }
    QStringList queries;
    std::vector<std::function<void(PlaceAnswer)>> waiting;
};

struct SettingsRig {
    SettingsRig() {
        defaults.setBool("setupDone", true);
        brain = std::make_unique<Brain>(defaults, dir.path(), clock, ding, 60.0, Cal(QTimeZone("Europe/Berlin")));
        actions = std::make_unique<FakeAppActions>(brain.get());
        model = std::make_unique<SettingsModel>(
            *brain,
            SettingsModelServices{
                clipboard, places, AISetup::ApplyTargets{}, [] { return AISetup::ParseServices{}; }, {}},
            [] {});
    }
    ~SettingsRig() {
        model.reset();
        actions.reset();
        brain.reset();
    }

    QTemporaryDir dir;
    MemoryDefaults defaults;
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Europe/Berlin")).toUTC()};
    FakeScheduler scheduler{clock};
    FakeDingPort ding;
    FakeClipboard clipboard;
    FakePlaceSearch places;
    FakeRelaySettings relay;
    FakeLoginItem login;
    RecordingOpener opener;
    FakeHouseholdCalendar household;
    std::unique_ptr<Brain> brain;
    std::unique_ptr<FakeAppActions> actions;
    std::unique_ptr<SettingsModel> model;
};
