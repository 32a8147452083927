#pragma once
// The brief reader card: a small newspaper page with a masthead (the dateline and the
// caller's chips), an optional status banner, and a scrolling body with the brief or, while
// there is none, the built-in edition. It reads no model: the caller hands in everything
// through setInputs, and a chip calls the caller's callback. The card is built once; the
// brief is parsed again only when its text changes, and the body laid out again only when
// what it shows or its width changes. The widget holds the card inside shadowMargins().

#include "brief_reader/brief_masthead.h"
#include "brief_reader/briefing_inputs.h"
#include "brief_text/parsed_brief_document.h"

#include "kit/painted_buttons.h"

#include <QWidget>
#include <optional>

class BriefPage;
class Clock;
class Opener;
class QScrollArea;
class QTimer;

class BriefingView : public QWidget {
    Q_OBJECT

public:
    BriefingView(const Clock &clock, Opener &opener, QWidget *parent = nullptr);

    void setInputs(BriefingInputs inputs);
    // The clock moved on: the dateline is read again (a new day lays the head out again).
    void clockMoved();
    // Whether the card can be seen where it is shown (its caller knows when something
    // covers it); the writing indicator turns only while it is shown and can be seen.
    void setCovered(bool covered);
    const BriefingInputs &inputs() const { return in_; }

    // Around the card, for its shadow.
    static QMargins shadowMargins();
    QRectF cardRect() const;

    // What the card shows, for its callers' tests.
    bool showsDocument() const { return doc_.has_value(); }
    const std::optional<ParsedBriefDocument> &document() const { return doc_; }
    QString datelineText() const;
    // The chips shown, left to right, by title ("" for the icon chip's "Read full screen").
    QStringList chipTitles() const;
    // Its chips, as the mouse, the keyboard and screen readers reach them.
    const PaintedButtons &buttons() const { return buttons_; }
    const BriefMasthead &masthead() const { return masthead_; }
    BriefPage *page() const { return page_; }
    QScrollArea *body() const { return scroll_; }
    int parses() const { return parses_; }
    bool spinning() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    bool event(QEvent *e) override;

private:
    void relayout();  // the head, the body's place and the chips' regions
    void placeBody();
    void extendPage();
    void updateSpinner();
    void press(BriefMasthead::Chip chip) const;

    const Clock &clock_;
    BriefingInputs in_;
    std::optional<ParsedBriefDocument> doc_;
    int parses_ = 0;
    QScrollArea *scroll_;
    BriefPage *page_;
    QTimer *spin_;
    int spinStep_ = 0;
    bool covered_ = false;
    BriefMasthead masthead_;
    PaintedButtons buttons_;
};
