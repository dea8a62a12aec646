// The window toolkit: the few kinds of control the main window is built from,
// on top of Qt Widgets, and the one place where event handlers run.
//
//   Label        a caption that sizes itself to its text
//   TextField    a single-line field whose typed characters pass a key filter
//                as Windows-1251 bytes before the field sees them
//   TextPanel    a multi-line panel that is a PanelText (CR LF, Windows-1251)
//   PushButton   a button pressed by a click or, when focused, by Enter
//   CheckBox     a box with a caption that wraps
//   Form         a top-level window whose client area scrolls when it is
//                smaller than its controls
//
// Every handler bound to a control event runs through Dispatch(), which shows
// any exception escaping it in the failure display; no exception ever unwinds
// through Qt's own code.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

#include "panel_text.h"

class QKeyEvent;

namespace ctg::ui {

// ---- Texts at the boundary between the system (Windows-1251) and Qt.

QString ToQString(std::string_view cp1251);
std::string ToCp1251(const QString& text);

// ---- Fonts.

// A font asked for by name with its character height in pixels (device-
// independent pixels, so the screen's scale factor applies to it).
QFont NamedFont(const char* family, int pixelHeight);
QFont ArialFont(int pixelHeight);          // metric-compatible Liberation Sans
QFont TimesNewRomanFont(int pixelHeight);  // metric-compatible Liberation Serif

// ---- Application title and failure display.

// The title derived from the path of the executable: the part after the last
// "/", cut at its first ".", every character after the first in lower case;
// the first is left as it is.
//   ApplicationTitle("/opt/ROOTS.NEW.EXE") == "Roots"
//   ApplicationTitle("/usr/bin/ctgroots")  == "ctgroots"
QString ApplicationTitle(const QString& executablePath);

// The title used as the caption of every error box (set at start-up).
QString CurrentApplicationTitle();
void SetApplicationTitle(const QString& title);

// The text a failure shows: its message, with a point appended when the last
// byte (unsigned) is above the point's code 46.
std::string FailureText(std::string_view message);

// Shows one failure: title and text. The default is a modal error box with a
// stop icon and one OK button; tests put a recorder here. An empty function
// restores the default.
using FailureDisplay = std::function<void(const QString& title, const QString& text)>;
void SetFailureDisplay(FailureDisplay display);

// Shows the failure `message` (Windows-1251) under the application title,
// then gives the focus back to the control that had it.
void ShowFailure(std::string_view message);

// Runs one event handler. An exception escaping it is shown by ShowFailure and
// ends the handler; returns false in that case.
bool Dispatch(const std::function<void()>& handler) noexcept;

// ---- Typed characters.

// The characters that a key press types, as the Windows-1251 bytes a Windows
// keyboard produces for it: Backspace 8, Enter 13, Ctrl+Enter 10,
// Ctrl+Backspace 127, Escape 27, Ctrl+A ... Ctrl+Z 1 ... 26, any other
// printable character its code or "?" when Windows-1251 has none. Empty when
// the key yields no character (Delete, arrows, Home, End, Tab, Insert, function
// keys, Alt combinations ...).
std::string TypedCharacters(int key, Qt::KeyboardModifiers modifiers, const QString& text);

// ---- Controls.

class Label : public QLabel {
public:
    Label(QWidget* parent, int left, int top, const QString& caption);

    // Sets the caption and sizes the label to it: the advance of the text (one
    // blank's when empty) by one line of the font.
    void SetCaption(const QString& caption);
    void SetCaption(std::string_view cp1251) { SetCaption(ToQString(cp1251)); }
    std::string Caption() const { return ToCp1251(text()); }
};

class TextField : public QLineEdit {
public:
    // The key filter sees each typed character first; it may leave it,
    // replace it, or set it to 0 to refuse it.
    using KeyFilter = std::function<void(char& key)>;

    TextField(QWidget* parent, const QRect& geometry);

    void SetKeyFilter(KeyFilter filter) { keyFilter_ = std::move(filter); }
    // Runs `handler` (through Dispatch) after every change of the text.
    void SetChangeHandler(std::function<void()> handler);

    std::string Text() const { return ToCp1251(text()); }
    void SetColours(const QColor& text, const QColor& background);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Hands a character that the filter let through to the field.
    void Deliver(char key);

    KeyFilter keyFilter_;
};

class TextPanel : public QPlainTextEdit, public PanelText {
public:
    enum class EnterKey { Dropped, BreaksLine };

    TextPanel(QWidget* parent, const QRect& geometry, EnterKey enter);

    // PanelText: appending costs O(1) whatever the panel holds; the text reads
    // as Windows-1251 with CR LF between lines.
    void AppendLine(std::string_view line) override;
    std::string Text() const override;

    // Removes all lines.
    void Clear();

    void SetTextColour(const QColor& colour);

    // While a batch is open, appended lines gather and go into the document
    // in one insertion when it closes (and no undo record is made of them);
    // Show() puts them in at once and draws the panel with its last line in
    // view. Text() includes them all along.
    class Batch {
    public:
        explicit Batch(TextPanel& panel);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        void Show();

    private:
        TextPanel& panel_;
        bool undo_;
    };

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool DocumentIsOpen() const;  // the text ends with a line the user left open
    QChar BatchLineBreak();
    void FlushPending();
    void EndAppend();

    EnterKey enter_;
    int batchDepth_ = 0;
    bool open_ = false;  // in a batch: the text with pending_ ends open
    QStringView Pending() const { return QStringView(pending_).left(pendingSize_); }
    QString pending_;         // the gathered lines: its first pendingSize_ characters
    qsizetype pendingSize_ = 0;
    int batchBreaks_ = 0;
    static constexpr int kLinesPerParagraph = 64;
};

class PushButton : public QPushButton {
public:
    // A caption that wraps breaks over several lines inside the button.
    PushButton(QWidget* parent, const QRect& geometry, const QString& caption, bool wraps);
    QString Caption() const { return caption_; }
    void SetClickHandler(std::function<void()> handler);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString caption_;
};

class CheckBox : public QCheckBox {
public:
    // The caption stands right of the box and wraps; a click anywhere on the
    // control toggles it.
    CheckBox(QWidget* parent, const QRect& geometry, const QString& caption, bool checked);
    QString Caption() const { return caption_->text(); }
    bool Checked() const { return isChecked(); }

protected:
    bool hitButton(const QPoint& pos) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* caption_;
};

// A top-level window. Its controls live on Client(), which keeps their
// designed positions; when the window's client area is smaller than the
// controls' extent, scroll bars show the rest.
class Form : public QWidget {
public:
    Form();

    QWidget* Client() const { return client_; }

    // Places the outer frame (title bar and borders included) at `outer`, as
    // far as the window manager allows; re-applied once the frame's size is
    // known.
    void SetOuterGeometry(const QRect& outer);

    // The right and bottom edges of the visible controls.
    QSize ClientExtent() const;

    // Runs `handler` (through Dispatch) when the platform reports a change of
    // the user's regional settings.
    void SetSettingsChangeHandler(std::function<void()> handler) { settingsChanged_ = std::move(handler); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateExtent();

    QScrollArea* scroll_;
    QWidget* client_;
    QRect outer_;
    QSize placedSize_;
    bool outerPlaced_ = false;
    std::function<void()> settingsChanged_;
};

}  // namespace ctg::ui
