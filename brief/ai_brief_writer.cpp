#include "brief/ai_brief_writer.h"

AiBriefWriter::AiBriefWriter(Brain &brain, CalendarBridge &ding, BriefWriterServices s)
    : clock_(s.clock),
      context_(brain, ding, std::move(s.householdName), s.locale),
      prompts_(brain, s.clock, std::move(s.fenceCode), s.locale),
      runner_(brain, s.clock, s.scheduler, std::move(s.keeper),
              ShellScriptRunner::Hooks{[this] { writeContext(); }, [this](bool evening) { writeBriefPrompt(evening); }},
              s.times, std::move(s.environment), std::move(s.home)),
      gates_(brain, s.clock, runner_,
             BriefGates::Hooks{
                 [this]() -> std::optional<QString> { return actions_ ? actions_->briefScript() : std::nullopt; },
                 [this] {
                     if (actions_) actions_->syncNow();
                 }}),
      chat_(brain, s.clipboard, [this] { writeContext(); }),
      setup_(brain, s.clock, s.setupSettings ? *s.setupSettings : standInSettings_,
             AISetup::ApplyTargets{s.loginItem, std::move(s.setMemberName)},
             SetupPickUp::Hooks{[this] { writeContext(); }, [this] { writeBriefPrompt(false); },
                                [this] {
                                    if (actions_) actions_->showSettings();
                                },
                                [this] {
                                    if (actions_) actions_->showWelcome();
                                },
                                [this] {
                                    if (actions_) actions_->settingsChanged();
                                },
                                nullptr}) {}

void AiBriefWriter::writeContext() { context_.write(clock_.now()); }

void AiBriefWriter::writeBriefPrompt(bool evening) { prompts_.write(evening); }
