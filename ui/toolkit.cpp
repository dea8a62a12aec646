#include "toolkit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <limits>

#include "encoding.h"

namespace ctg::ui {

// ---- Texts at the boundary.

namespace {

// The Unicode character of every Windows-1251 byte, taken once from the
// encoding module; panels convert hundreds of thousands of short lines, and a
// table lookup per byte keeps that cheap.
const std::array<char16_t, 256>& Cp1251Table() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString s = QString::fromUtf8(Cp1251ToUtf8(std::string_view(&byte, 1)));
            t[static_cast<size_t>(b)] = s.size() == 1 ? s.at(0).unicode() : u'\uFFFD';
        }
        return t;
    }();
    return table;
}

// The way back: the Windows-1251 byte of every character of the table above
// (0 for a character that has none; the characters below 0x80 are their own
// bytes and are not looked up here).
const std::array<unsigned char, 0x10000>& Cp1251Codes() {
    static const std::array<unsigned char, 0x10000> codes = [] {
        std::array<unsigned char, 0x10000> c{};
        const auto& table = Cp1251Table();
        for (int b = 0x80; b < 256; ++b)
            if (table[static_cast<size_t>(b)] != u'\uFFFD') c[table[static_cast<size_t>(b)]] = static_cast<unsigned char>(b);
        return c;
    }();
    return codes;
}

// Writes the characters of `line` (Windows-1251) at `out`; returns the end.
QChar* WriteCp1251(QChar* out, std::string_view line) {
    unsigned char any = 0;
    for (char c : line) any |= static_cast<unsigned char>(c);
    if (any < 0x80) {  // ASCII, the report's lines: every byte is its own character
        for (char c : line) *out++ = QChar(static_cast<char16_t>(static_cast<unsigned char>(c)));
        return out;
    }
    const auto& table = Cp1251Table();
    for (char c : line) *out++ = QChar(table[static_cast<unsigned char>(c)]);
    return out;
}

}  // namespace

QString ToQString(std::string_view cp1251) {
    QString out(static_cast<qsizetype>(cp1251.size()), Qt::Uninitialized);
    WriteCp1251(out.data(), cp1251);
    return out;
}

std::string ToCp1251(const QString& text) {
    const auto& codes = Cp1251Codes();
    std::string out(static_cast<size_t>(text.size()), '\0');
    char* d = out.data();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *d++ = static_cast<char>(u);
        } else if (const unsigned char b = codes[u]; b != 0) {
            *d++ = static_cast<char>(b);
        } else {
            // A character Windows-1251 has no byte for (or half of a pair):
            // the encoding module decides what it becomes.
            return Utf8ToCp1251(text.toStdString());
        }
    }
    return out;
}

// ---- Fonts.

QFont NamedFont(const char* family, int pixelHeight) {
    QFont font{QString::fromLatin1(family)};
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

QFont ArialFont(int pixelHeight) {
    QFont font = NamedFont("Arial", pixelHeight);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont TimesNewRomanFont(int pixelHeight) {
    QFont font = NamedFont("Times New Roman", pixelHeight);
    font.setStyleHint(QFont::Serif);
    return font;
}

// ---- Application title and failure display.

QString ApplicationTitle(const QString& executablePath) {
    QString name = executablePath.mid(executablePath.lastIndexOf(u'/') + 1);
    const qsizetype point = name.indexOf(u'.');
    if (point >= 0) name.truncate(point);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

namespace {

QString& Title() {
    static QString title;
    return title;
}

FailureDisplay& Display() {
    static FailureDisplay display;
    return display;
}

void ShowErrorBox(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace

QString CurrentApplicationTitle() { return Title(); }

void SetApplicationTitle(const QString& title) { Title() = title; }

std::string FailureText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
    return text;
}

void SetFailureDisplay(FailureDisplay display) { Display() = std::move(display); }

void ShowFailure(std::string_view message) {
    QPointer<QWidget> focus = QApplication::focusWidget();
    const QString text = ToQString(FailureText(message));
    if (Display())
        Display()(Title(), text);
    else
        ShowErrorBox(Title(), text);
    // The box has closed: the window and the control that had the focus get
    // them back, the field's selection as it was.
    if (focus && focus->isVisible() && focus->isEnabled()) {
        focus->activateWindow();
        focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

bool Dispatch(const std::function<void()>& handler) noexcept {
    const char* message = nullptr;
    std::string text;
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        try {
            text = e.what();
        } catch (...) {
            message = "Out of memory";
        }
    } catch (...) {
        message = "Unknown exception";
    }
    try {
        ShowFailure(message ? std::string_view(message) : std::string_view(text));
    } catch (const std::exception& e) {
        // Showing the failure failed as well (out of memory, most likely):
        // stderr is all that is left.
        std::fprintf(stderr, "%s\n%s\n", message ? message : text.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "%s\n", message ? message : text.c_str());
    }
    return false;
}

// ---- Typed characters.

std::string TypedCharacters(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    // Alt combinations are system keys on Windows: they type nothing.
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier)) return {};
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Backspace:
        return ctrl ? "\x7F" : "\x08";
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ctrl ? "\x0A" : "\x0D";
    case Qt::Key_Escape:
        return "\x1B";
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return {};
    default:
        break;
    }
    if (ctrl) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, static_cast<char>(key - Qt::Key_A + 1));
        switch (key) {
        case Qt::Key_BracketLeft:
            return "\x1B";
        case Qt::Key_Backslash:
            return "\x1C";
        case Qt::Key_BracketRight:
            return "\x1D";
        case Qt::Key_Space:
            return " ";
        default:
            return {};
        }
    }
    std::string out;
    for (char32_t ch : text.toUcs4()) {
        // Control characters in a key's text (Delete's 127, for one) are not
        // typed characters; the key keeps its own meaning.
        if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) continue;
        out += static_cast<char>(Cp1251Code(ch));
    }
    return out;
}

// ---- Label.

Label::Label(QWidget* parent, int left, int top, const QString& caption) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setMargin(0);
    setIndent(0);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    move(left, top);
    SetCaption(caption);
}

void Label::SetCaption(const QString& caption) {
    setText(caption);
    const QFontMetrics metrics(font());
    const int width = caption.isEmpty() ? metrics.horizontalAdvance(u' ') : metrics.horizontalAdvance(caption);
    resize(width, metrics.lineSpacing());
}

// ---- Text field.

TextField::TextField(QWidget* parent, const QRect& geometry) : QLineEdit(parent) {
    setGeometry(geometry);
    // Every typed character comes as a key press, so that it meets the filter.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setMaxLength(std::numeric_limits<int>::max());  // no limit of its own
    SetColours(palette().color(QPalette::Text), palette().color(QPalette::Base));
}

void TextField::SetColours(const QColor& text, const QColor& background) {
    QPalette p = palette();
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, background);
    // Without the focus the selection is not drawn.
    p.setColor(QPalette::Inactive, QPalette::Highlight, background);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    setPalette(p);
}

void TextField::SetChangeHandler(std::function<void()> handler) {
    QObject::connect(this, &QLineEdit::textChanged, this, [handler = std::move(handler)](const QString&) {
        Dispatch(handler);
    });
}

void TextField::keyPressEvent(QKeyEvent* event) {
    const std::string typed = TypedCharacters(event->key(), event->modifiers(), event->text());
    if (typed.empty()) {
        if ((event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) && !event->text().isEmpty() &&
            event->text().at(0).isPrint()) {
            event->ignore();  // an Alt combination types nothing into the field
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    QPointer<TextField> self(this);
    for (char c : typed) {
        char key = c;
        if (keyFilter_ && !Dispatch([&] { keyFilter_(key); })) return;  // a failure: the key goes no further
        if (!self) return;
        Deliver(key);
    }
}

void TextField::Deliver(char key) {
    const auto code = static_cast<unsigned char>(key);
    if (code == 0) return;  // refused
    if (code == 8) {
        backspace();
        return;
    }
    // Enter and the other control characters insert nothing in a single line.
    if (code < 0x20 || code == 0x7F) return;
    insert(ToQString(std::string_view(&key, 1)));
}

void TextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        selectAll();  // from another control by the keyboard or from code
        break;
    default:
        break;  // a click places the caret; a returning window keeps the selection
    }
}

// ---- Text panel.

namespace {

bool IsLineBreak(QChar c) { return c == QChar::ParagraphSeparator || c == QChar::LineSeparator; }

}  // namespace

TextPanel::TextPanel(QWidget* parent, const QRect& geometry, EnterKey enter)
    : QPlainTextEdit(parent), enter_(enter) {
    setGeometry(geometry);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

void TextPanel::SetTextColour(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}

bool TextPanel::DocumentIsOpen() const {
    // The text ends with a line break exactly when the character before the
    // document's closing paragraph separator is a break, or there is none.
    const QTextDocument* doc = document();
    const int count = doc->characterCount();
    return count > 1 && !IsLineBreak(doc->characterAt(count - 2));
}

void TextPanel::AppendLine(std::string_view line) {
    if (batchDepth_ > 0) {
        // An open text stays open after "CR LF line"; a closed one stays
        // closed after "line CR LF": the state needs no look at the text.
        const qsizetype at = pendingSize_;
        pendingSize_ = at + static_cast<qsizetype>(line.size()) + 1;
        if (pendingSize_ > pending_.size()) {
            // The string's size runs ahead to its capacity, so that most
            // lines are written without a call into the string.
            pending_.resize(pendingSize_);
            pending_.resize(std::max(pendingSize_, pending_.capacity()));
        }
        QChar* d = pending_.data() + at;
        if (open_) *d++ = BatchLineBreak();
        d = WriteCp1251(d, line);
        if (!open_) *d = BatchLineBreak();
        return;
    }
    const bool open = DocumentIsOpen();
    QString piece;
    piece.reserve(static_cast<qsizetype>(line.size()) + 1);
    if (open) piece += u'\n';
    piece += ToQString(line);
    if (!open) piece += u'\n';
    // An appended line is not an edit the user can undo.
    QTextDocument* doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(piece);
    doc->setUndoRedoEnabled(undo);
    EndAppend();
}

QChar TextPanel::BatchLineBreak() {
    // A paragraph of the document costs far more than a character, so the
    // lines of a batch go kLinesPerParagraph to a paragraph, joined by line
    // separators. Both are line breaks of the text; the user sees no
    // difference but in what a triple click selects.
    return ++batchBreaks_ % kLinesPerParagraph == 0 ? QChar(QChar::ParagraphSeparator) : QChar(QChar::LineSeparator);
}

void TextPanel::FlushPending() {
    if (pendingSize_ == 0) return;
    pending_.truncate(pendingSize_);
    pendingSize_ = 0;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(pending_);
    pending_.clear();
}

void TextPanel::EndAppend() {
    QTextCursor caret = textCursor();
    caret.movePosition(QTextCursor::End);
    setTextCursor(caret);
    ensureCursorVisible();
}

namespace {

// Appends `text` as Windows-1251 with CR LF for every line break; false when
// a character has no byte of its own (then `out` holds part of it).
bool AppendPanelBytes(std::string& out, QStringView text) {
    const auto& codes = Cp1251Codes();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            if (u == u'\n') out += '\r';
            out += static_cast<char>(u);
        } else if (IsLineBreak(c)) {
            out += "\r\n";
        } else if (const unsigned char b = codes[u]; b != 0) {
            out += static_cast<char>(b);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string TextPanel::Text() const {
    const QString raw = document()->toRawText();
    {
        std::string out;
        out.reserve(static_cast<size_t>(raw.size() + pendingSize_) * 17 / 16);
        if (AppendPanelBytes(out, raw) && AppendPanelBytes(out, Pending())) return out;
    }
    // A character outside Windows-1251: the encoding module decides what it
    // becomes.
    QString text = raw + Pending().toString();
    for (QChar& c : text)
        if (IsLineBreak(c)) c = u'\n';
    const std::string bytes = ToCp1251(text);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void TextPanel::Clear() {
    clear();
    pending_.clear();
    pendingSize_ = 0;
    open_ = false;
}

void TextPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (enter_ == EnterKey::Dropped && !(event->modifiers() & Qt::ControlModifier)) return;
        if (isReadOnly()) return;
        // Always a new line of the text (Qt would make Shift+Enter a soft
        // break inside the line).
        insertPlainText(QStringLiteral("\n"));
        ensureCursorVisible();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

TextPanel::Batch::Batch(TextPanel& panel) : panel_(panel), undo_(false) {
    if (panel_.batchDepth_++ > 0) return;
    QTextDocument* doc = panel_.document();
    undo_ = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    panel_.open_ = panel_.DocumentIsOpen();
    panel_.batchBreaks_ = 0;
}

TextPanel::Batch::~Batch() {
    if (--panel_.batchDepth_ > 0) return;
    panel_.FlushPending();
    panel_.document()->setUndoRedoEnabled(undo_);
    panel_.EndAppend();
}

void TextPanel::Batch::Show() {
    panel_.FlushPending();
    panel_.EndAppend();
    // Drawn now, without a trip through the event loop: the run goes on as one
    // handler, and the input that arrives meanwhile waits for its end.
    panel_.repaint();
    panel_.verticalScrollBar()->repaint();
}

// ---- Push button.

PushButton::PushButton(QWidget* parent, const QRect& geometry, const QString& caption, bool wraps)
    : QPushButton(parent), caption_(caption) {
    setGeometry(geometry);
    setAutoDefault(false);
    setDefault(false);
    if (!wraps) {
        setText(caption);
        return;
    }
    // QPushButton draws one line; a word-wrapped label inside it draws the
    // caption instead, and lets the clicks through to the button.
    setAccessibleName(caption);
    auto* label = new QLabel(caption, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::ButtonText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setGeometry(rect().adjusted(3, 2, -3, -2));
}

void PushButton::SetClickHandler(std::function<void()> handler) {
    QObject::connect(this, &QAbstractButton::clicked, this, [handler = std::move(handler)](bool) {
        Dispatch(handler);
    });
}

void PushButton::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & (Qt::AltModifier | Qt::MetaModifier))) {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

// ---- Check box.

CheckBox::CheckBox(QWidget* parent, const QRect& geometry, const QString& caption, bool checked)
    : QCheckBox(parent), caption_(new QLabel(caption, this)) {
    setAccessibleName(caption);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setWordWrap(true);
    caption_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setChecked(checked);
    setGeometry(geometry);
}

bool CheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void CheckBox::resizeEvent(QResizeEvent* event) {
    QCheckBox::resizeEvent(event);
    const int left = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) +
                     style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
    caption_->setGeometry(left, 0, std::max(0, width() - left), height());
}

// ---- Form.

Form::Form() : QWidget(nullptr), scroll_(new QScrollArea(this)), client_(new QWidget) {
    // The window's background is the button face, as in a dialog.
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);
    setAutoFillBackground(true);

    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->viewport()->setBackgroundRole(QPalette::Window);
    scroll_->viewport()->setAutoFillBackground(true);
    client_->setBackgroundRole(QPalette::Window);
    client_->setAutoFillBackground(true);
    client_->installEventFilter(this);
    scroll_->setWidget(client_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll_);
}

QSize Form::ClientExtent() const {
    int right = 0, bottom = 0;
    for (QObject* child : client_->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isHidden()) continue;
        right = std::max(right, w->geometry().right() + 1);
        bottom = std::max(bottom, w->geometry().bottom() + 1);
    }
    return {right, bottom};
}

void Form::UpdateExtent() {
    const QSize extent = ClientExtent();
    if (client_->size() != extent) client_->resize(extent);
}

bool Form::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_) {
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) child->installEventFilter(this);
            UpdateExtent();
        } else if (event->type() == QEvent::ChildRemoved) {
            UpdateExtent();
        }
    } else if (watched->parent() == client_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            UpdateExtent();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form::SetOuterGeometry(const QRect& outer) {
    outer_ = outer;
    const QRect frame = frameGeometry(), inner = geometry();
    const int dw = frame.width() - inner.width(), dh = frame.height() - inner.height();
    placedSize_ = QSize(std::max(1, outer.width() - dw), std::max(1, outer.height() - dh));
    resize(placedSize_);
    if (QWindow* window = windowHandle())
        window->setFramePosition(outer.topLeft());  // the frame's corner, not the client area's
    else
        move(outer.topLeft());
}

bool Form::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::LocaleChange:
        if (settingsChanged_) Dispatch(settingsChanged_);
        break;
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        // The frame's size is known only once the window manager has framed
        // the window: then the outer size is set once more, unless the window
        // has been resized meanwhile.
        if (!outerPlaced_ && outer_.isValid() && isVisible()) {
            if (size() != placedSize_) {
                outerPlaced_ = true;
            } else if (frameGeometry().size() != outer_.size() && frameGeometry() != geometry()) {
                outerPlaced_ = true;
                SetOuterGeometry(outer_);
            }
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

}  // namespace ctg::ui
