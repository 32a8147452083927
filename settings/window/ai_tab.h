#pragma once

#include "platform/core/scheduler.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class AppActions;
class Brain;
class Clipboard;
class Opener;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RelaySettings;
class SettingsModel;

// The Your AI tab of the settings window: the AI link (switch, worker
// address, the prompt a chat AI is given), the setup prompt for a local agent
// with the outcome of the last import, the morning brief writer's line and
// controls with the brief style, and the copy-and-paste path for a chat AI.
class AITab final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        RelaySettings &relay;
        Clipboard &clipboard;
        Opener &opener;
        Scheduler &scheduler;
        // The AI link's setup prompt, with the token as stored when it is asked for.
        std::function<QString()> aiLinkPrompt;
    };

    AITab(SettingsModel &m, Brain &b, AppActions &app, Services s, QWidget *parent = nullptr);
    ~AITab() override;

    // The line for an AI token the secret store (`where`) would not keep.
    static QString notKeptWarning(const QString &where);
    // The brief writer's one-line status for the day model and `hasScript`.
    static QString writerLine(const Brain &b, bool hasScript);
    // A run's time as the writer line shows it: an abbreviated date and a short time, in the user's locale.
    static QString stamp(const QDateTime &t);

    // The switch flipped by the user.
    void flipLink(bool on);
    // "Copy AI Setup Prompt".
    void copyLinkPrompt();
    // "Copy setup prompt".
    void copySetupPrompt();
    // "Paste its setup answer": preview and import at once.
    void pasteSetupAnswer();

    QCheckBox *linkSwitch() const { return link_; }
    QPushButton *copyLinkButton() const { return copyLink_; }
    QLabel *linkWarning() const { return linkWarning_; }
    QLabel *tokenNotKept() const { return notKept_; }
    QLineEdit *workerURL() const { return worker_; }
    QLabel *relayStatus() const { return status_; }
    QPushButton *copySetupButton() const { return copySetup_; }
    QLabel *importLine() const { return import_; }
    QLabel *writer() const { return writer_; }
    QPushButton *writeNow() const { return writeNow_; }
    QPushButton *showLog() const { return showLog_; }
    QPushButton *openFolder() const { return openFolder_; }
    QPlainTextEdit *styleEditor() const { return style_; }

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void build();
    void loadStyle();
    void refreshLink();
    void refreshImport();
    void refreshWriter();
    void commitWorkerURL();
    // Stores the worker address as edited; false (with the warning shown) when refused.
    bool storeWorkerURL();
    void finishCopy();

    SettingsModel &m_;
    Brain &b_;
    AppActions &app_;
    Services s_;
    bool copied_ = false;
    bool copiedLink_ = false;
    bool storing_ = false;  // a new AI token is on its way to the secret store
    Scheduler::JobId writerJob_ = 0;

    QCheckBox *link_ = nullptr;
    QPushButton *copyLink_ = nullptr;
    QLabel *linkWarning_ = nullptr;
    QLabel *notKept_ = nullptr;
    QLineEdit *worker_ = nullptr;
    QLabel *status_ = nullptr;
    QPushButton *copySetup_ = nullptr;
    QLabel *import_ = nullptr;
    QLabel *writer_ = nullptr;
    QPushButton *writeNow_ = nullptr;
    QPushButton *showLog_ = nullptr;
    QPushButton *openFolder_ = nullptr;
    QPlainTextEdit *style_ = nullptr;
};
