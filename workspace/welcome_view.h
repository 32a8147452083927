#pragma once
// The first-run window's content: greets a user whose setup is not done and offers
// three ways in: copy the setup prompt for their AI agent, paste a chat AI's answer,
// or set up by hand in the settings window. Once a setup was imported (the defaults
// key "setupImported" holds its summary) it shows the summary and opens the app.
// It only reads the models and calls actions; `copied` is its own state.

#include <QSize>
#include <QString>
#include <QWidget>

class AppActions;
class BigButton;
class Brain;
class Clipboard;
class LinkButton;
class QLabel;
class QSpacerItem;
class QVBoxLayout;
class SettingsModel;

class WelcomeView : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 440;
    // The first-run window's content size.
    static constexpr QSize windowSize{440, 420};
    // The colour around the content (the window's background).
    static const QColor &windowColor();

    WelcomeView(SettingsModel &m, const Brain &b, AppActions &app, Clipboard &clipboard, QWidget *parent = nullptr);

    // Why the settings are not the ones saved (the settings file is too large
    // to be read, or was damaged), shown in the warning line above any import
    // warning; empty: nothing to say.
    void setSettingsTrouble(const QString &why);

    // What the view shows now.
    bool imported() const { return imported_; }
    bool copied() const { return copied_; }
    QLabel *subtitle() const { return subtitle_; }
    BigButton *mainButton() const { return main_; }
    QLabel *hint() const { return hint_; }
    QLabel *warning() const { return warning_; }
    LinkButton *pasteButton() const { return paste_; }
    LinkButton *manualButton() const { return manual_; }

    // The texts it shows.
    static QString plainSubtitle();
    static QString importedSubtitle(const QString &summary);
    static QString hintText();
    static QString settingsTroubleText(const QString &why);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    // Escape closes the window.
    void keyPressEvent(QKeyEvent *) override;

private:
    void refresh();
    void place();
    int contentHeight() const;
    void mainAction();
    void copyPrompt();
    void pasteAnswer();
    void setUpManually();

    SettingsModel &m_;
    const Brain &b_;
    AppActions &app_;
    Clipboard &clipboard_;
    QString settingsTrouble_;
    bool copied_ = false;
    bool imported_ = false;
    QWidget *content_ = nullptr;  // the padded stack, drawn on the canvas
    QVBoxLayout *stack_ = nullptr;
    QSpacerItem *hintGap_ = nullptr;
    QSpacerItem *warningGap_ = nullptr;
    QSpacerItem *linksGap_ = nullptr;
    QLabel *subtitle_ = nullptr;
    BigButton *main_ = nullptr;
    QLabel *hint_ = nullptr;
    QLabel *warning_ = nullptr;
    LinkButton *paste_ = nullptr;
    LinkButton *manual_ = nullptr;
};
