/*
 * Builds the composer screen in code and keeps a MailMessage, message_, as the source of every
 * value until the view is loaded; from then on the fields hold the user's edits and message()
 * reads them back. Send locks the controls, takes a snapshot through message() and hands it to
 * SmtpSender::sendAsync, whose completion reaches finished only while the controller still exists.
 * refreshAttachments stacks the attachment lines, the status line and the body from
 * attachmentsTop_ downwards and runs again whenever attachments or the status change. finish
 * reports the outcome to the delegate, or dismisses the composer itself when there is none.
 */
#include "platform/mail/MailComposeViewController.h"

#include "platform/mail/MailBodyView.h"
#include "platform/mail/MailComposeViewControllerDelegate.h"
#include "platform/mail/SmtpSender.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace {
// Heights in points of the navigation bar, of each To and Subject row, of one attachment line and
// of the status area, which leaves room for three lines of 13-point text.
constexpr double kBarHeight = 44.0;
constexpr double kRowHeight = 36.0;
constexpr double kLineHeight = 18.0;
constexpr double kStatusHeight = 48.0;

// The grey caption at the left of a row, 70 points wide from x 8, so its field can start at x 78.
std::shared_ptr<Label> rowLabel(const QString& text, double y) {
    auto label = std::make_shared<Label>(QRectF(8, y, 70, kRowHeight));
    label->setText(text);
    label->setFont(Font::systemFontOfSize(15));
    label->setTextColor(Color::grayColor());
    return label;
}

std::shared_ptr<TextField> rowField(double y, double width) {
    // The field runs from x 78 to 8 points before the right edge (78 + width - 86 = width - 8) and
    // is inset 4 points at the top and bottom of its 36-point row.
    auto field = std::make_shared<TextField>(QRectF(78, y + 4, width - 86, kRowHeight - 8));
    field->setFont(Font::systemFontOfSize(15));
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    field->setAutoresizingMask(AutoresizingFlag::FlexibleWidth);
    return field;
}
} // namespace

// The same check create makes, so a caller can test it before asking for a composer.
bool MailComposeViewController::canSendMail() {
    return SmtpServerSettings::fromPlatformSettings().has_value();
}

std::shared_ptr<MailComposeViewController> MailComposeViewController::create() {
    std::optional<SmtpServerSettings> server = SmtpServerSettings::fromPlatformSettings();
    if (!server) {
        return nullptr;
    }
    // Built with new because the constructor is private; the shared_ptr is needed by send and
    // finish, which take weak_from_this and shared_from_this.
    return std::shared_ptr<MailComposeViewController>(new MailComposeViewController(*server));
}

MailComposeViewController::MailComposeViewController(SmtpServerSettings server)
    : server_(std::move(server)) {
}

void MailComposeViewController::setMailComposeDelegate(
    MailComposeViewControllerDelegate* delegate) {
    delegate_.set(delegate);
}

// Each setter updates the model, and the matching control only once loadView has created it;
// before that, loadView copies the model into the controls.
void MailComposeViewController::setSubject(const QString& subject) {
    message_.setSubject(subject);
    if (subjectField_) {
        subjectField_->setText(subject);
    }
}

void MailComposeViewController::setToRecipients(const QStringList& recipients) {
    message_.setToRecipients(recipients);
    if (toField_) {
        toField_->setText(recipients.join(QStringLiteral(", ")));
    }
}

void MailComposeViewController::setMessageBody(const QString& body, bool isHTML) {
    message_.setMessageBody(body, isHTML);
    if (bodyView_) {
        bodyView_->setBody(body, isHTML);
    }
}

void MailComposeViewController::addAttachmentData(const QByteArray& data, const QString& mimeType,
                                                  const QString& fileName) {
    // refreshAttachments returns at once until the view is loaded, so attachments added earlier
    // are listed when loadView calls it.
    message_.addAttachmentData(data, mimeType, fileName);
    refreshAttachments();
}

bool MailComposeViewController::addAttachmentFile(const QString& path, const QString& mimeType,
                                                  const QString& fileName) {
    // The list is refreshed even when the file could not be opened; the model is unchanged then,
    // so the lines stay as they were.
    const bool added = message_.addAttachmentFile(path, mimeType, fileName);
    refreshAttachments();
    return added;
}

MailMessage MailComposeViewController::message() const {
    // Recipients, subject and body come from the screen once loaded, while attachments, sender and
    // the HTML flag stay those of the model; loadView creates all three controls together, so
    // toField_ stands for them.
    MailMessage message = message_;
    if (toField_) {
        message.setToRecipients(splitRecipients(toField_->text()));
        message.setSubject(subjectField_->text());
        message.setMessageBody(bodyView_->body(), message_.isHTML());
    }
    return message;
}

QStringList MailComposeViewController::splitRecipients(const QString& text) {
    // Any run of commas, semicolons or whitespace separates addresses and empty pieces are
    // dropped, so "a@x, b@y;;c@z " gives three; validation happens only when the headers are
    // built.
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

// Lays the screen out from the top: bar, To row, Subject row, then attachments, status and body.
void MailComposeViewController::loadView() {
    // A presented screen covers the whole window, so its bar starts below the status bar.
    const QRectF frame = Screen::mainScreen().bounds();
    const double width = frame.width();
    auto root = std::make_shared<View>(frame);
    root->setBackgroundColor(Color::whiteColor());

    bar_ = std::make_shared<NavigationBar>(QRectF(0, Screen::statusBarHeight(), width, kBarHeight));
    bar_->setAutoresizingMask(AutoresizingFlag::FlexibleWidth);
    auto item = std::make_shared<NavigationItem>(QStringLiteral("New Message"));
    cancelItem_ = std::make_shared<BarButtonItem>(BarButtonSystemItem::Cancel, this,
                                                  &MailComposeViewController::cancel);
    sendItem_ = std::make_shared<BarButtonItem>(QStringLiteral("Send"), BarButtonItemStyle::Done,
                                                this, &MailComposeViewController::send);
    item->setLeftBarButtonItem(cancelItem_);
    item->setRightBarButtonItem(sendItem_);
    bar_->pushNavigationItem(item, false);
    root->addSubview(bar_);

    // Rows begin under the bar: To at status bar height + 44, Subject 36 points below it.
    double y = Screen::statusBarHeight() + kBarHeight;
    root->addSubview(rowLabel(QStringLiteral("To:"), y));
    toField_ = rowField(y, width);
    toField_->setText(message_.toRecipients().join(QStringLiteral(", ")));
    root->addSubview(toField_);
    y += kRowHeight;
    root->addSubview(rowLabel(QStringLiteral("Subject:"), y));
    subjectField_ = rowField(y, width);
    subjectField_->setText(message_.subject());
    root->addSubview(subjectField_);
    y += kRowHeight;

    // Attachments start where the rows end; this status frame and the body frame below are
    // provisional, as refreshAttachments moves both.
    attachmentsTop_ = y;
    statusLabel_ = std::make_shared<Label>(QRectF(8, y, width - 16, kStatusHeight));
    statusLabel_->setFont(Font::systemFontOfSize(13));
    statusLabel_->setNumberOfLines(3);
    statusLabel_->setLineBreakMode(LineBreakMode::WordWrap);
    statusLabel_->setAutoresizingMask(AutoresizingFlag::FlexibleWidth);
    statusLabel_->setHidden(true);
    root->addSubview(statusLabel_);

    bodyView_ = std::make_shared<MailBodyView>(QRectF(0, y, width, frame.height() - y));
    bodyView_->setAutoresizingMask(AutoresizingFlag::FlexibleWidth |
                                   AutoresizingFlag::FlexibleHeight);
    bodyView_->setBody(message_.body(), message_.isHTML());
    root->addSubview(bodyView_);

    // The view must be set first, since refreshAttachments does nothing while isViewLoaded is
    // false.
    setView(root);
    refreshAttachments();
}

// Rebuilds the attachment lines from scratch each time: the old labels are taken out, then one
// 18-point label per attachment is stacked from attachmentsTop_.
void MailComposeViewController::refreshAttachments() {
    if (!isViewLoaded()) {
        return;
    }
    for (const std::shared_ptr<Label>& label : attachmentLabels_) {
        label->removeFromSuperview();
    }
    attachmentLabels_.clear();
    const double width = view()->bounds().width();
    double y = attachmentsTop_;
    for (const MailAttachment& attachment : message_.attachments()) {
        // A file attachment shows the file's size on disk at this moment, as its bytes are read
        // only while sending.
        const qint64 size = attachment.filePath.isEmpty() ? attachment.data.size()
                                                          : QFileInfo(attachment.filePath).size();
        auto label = std::make_shared<Label>(QRectF(8, y, width - 16, kLineHeight));
        label->setFont(Font::systemFontOfSize(13));
        label->setTextColor(Color::darkGrayColor());
        label->setLineBreakMode(LineBreakMode::MiddleTruncation);
        label->setAutoresizingMask(AutoresizingFlag::FlexibleWidth);
        // Shows name and size to one decimal, for example 1572864 bytes as "report.pdf (1.5 MB)".
        label->setText(QStringLiteral("%1 (%2)").arg(
            attachment.fileName,
            QLocale::c().formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat)));
        view()->addSubview(label);
        attachmentLabels_.push_back(label);
        y += kLineHeight;
    }
    // Attachments, then the status line while there is one, then the body below them.
    if (!attachmentLabels_.empty()) {
        // A 4-point gap separates the list from what follows, only when there is a list.
        y += 4.0;
    }
    // The status line is moved even while hidden, so it is in place when shown, but only takes
    // space while visible.
    QRectF status = statusLabel_->frame();
    status.moveTop(y);
    statusLabel_->setFrame(status);
    if (!statusLabel_->isHidden()) {
        y += kStatusHeight;
    }
    // The body fills from y to the bottom, never negative: with two attachments and a status, y is
    // attachmentsTop_ + 36 + 4 + 48.
    const double bottom = view()->bounds().bottom();
    bodyView_->setFrame(QRectF(0, y, width, std::max(0.0, bottom - y)));
}

void MailComposeViewController::showStatus(const QString& text, bool isError) {
    statusLabel_->setText(text);
    statusLabel_->setTextColor(isError ? Color::redColor() : Color::darkGrayColor());
    // Empty text hides the line; the relayout then gives its 48 points back to the body.
    statusLabel_->setHidden(text.isEmpty());
    refreshAttachments();
}

// Both buttons and every input are locked while a delivery runs, so neither the message nor the
// composer can change before finished runs.
void MailComposeViewController::setSending(bool sending) {
    sending_ = sending;
    sendItem_->setEnabled(!sending);
    cancelItem_->setEnabled(!sending);
    toField_->setEnabled(!sending);
    subjectField_->setEnabled(!sending);
    bodyView_->setEditable(!sending);
}

void MailComposeViewController::send() {
    // A second tap during a delivery is ignored, and nothing is sent before the view exists, since
    // the fields are read.
    if (sending_ || !isViewLoaded()) {
        return;
    }
    // Ends any editing in progress inside the view before message() reads the fields.
    TextField::endEditingInside(view().get());
    setSending(true);
    showStatus(QStringLiteral("Sending…"), false);
    // Only a weak reference goes into the callback: the delivery does not keep the composer alive,
    // and a result arriving after it is gone is dropped.
    const std::weak_ptr<ViewController> weak = weak_from_this();
    SmtpSender::sendAsync(message(), server_, [weak](const MailDeliveryResult& result) {
        // The cast holds because weak was taken from this composer.
        if (auto self = std::static_pointer_cast<MailComposeViewController>(weak.lock())) {
            self->finished(result);
        }
    });
}

// Success clears any earlier error and reports Sent; a failure keeps the composer open with the
// error shown in red and remembered in lastError_.
void MailComposeViewController::finished(const MailDeliveryResult& result) {
    setSending(false);
    if (result.sent) {
        lastError_.clear();
        showStatus(QString(), false);
        finish(MailComposeResult::Sent, QString());
        return;
    }
    lastError_ = result.error;
    showStatus(result.error, true);
}

void MailComposeViewController::cancel() {
    if (sending_) {
        return;
    }
    // After a failed delivery, Cancel reports Failed with that error; otherwise Cancelled with an
    // empty error.
    finish(lastError_.isEmpty() ? MailComposeResult::Cancelled : MailComposeResult::Failed,
           lastError_);
}

void MailComposeViewController::finish(MailComposeResult result, const QString& error) {
    // A strong reference for the duration of the call, so the controller survives even if the
    // delegate drops its last reference while dismissing it.
    const std::shared_ptr<ViewController> keep = shared_from_this();
    if (auto* delegate = delegate_.get()) {
        delegate->didFinishWithResult(this, result, error);
    } else {
        // Without a delegate nobody else would close the composer.
        dismissViewControllerAnimated(true);
    }
}
