#pragma once

// The hand-off to the user's AI: the context and prompt files, the morning and
// evening runs of the brief script, the copy-and-paste path and the setup-file
// import. Runs that end later report through the day model.
class BriefWriter {
public:
    virtual ~BriefWriter() = default;
    // Writes "context.json" from the day, the engine and the calendar.
    virtual void writeContext() = 0;
    // Writes "brief-prompt.md" for the morning or the evening job; while an
    // evening job is readied or runs, its prompt stays until its end.
    virtual void writeBriefPrompt(bool evening) = 0;
    // The morning brief gate; force runs the script whatever today's tries say.
    virtual void ensureBriefing(bool force) = 0;
    // The evening brief gate.
    virtual void ensureEvening(bool force) = 0;
    // Imports "setup.json" once it has been unchanged for over 2 seconds.
    virtual void pickUpSetupFile() = 0;
    // Starts a run asked for by "brief.run-now" or "brief-evening.run-now".
    virtual void pickUpRunNow() = 0;
    // Puts the brief request for a chat AI on the clipboard.
    virtual void copyBriefRequest() = 0;
    // Takes the clipboard text as today's brief when it looks like one.
    virtual void pasteBrief() = 0;
    // True while the evening run of the brief script is going.
    virtual bool eveningRunning() const = 0;
};
