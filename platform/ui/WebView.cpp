/*
 * Shows HTML in a QTextBrowser that fills the view's widget, and sends every load through ask(),
 * which consults the delegate before anything changes. loadHTMLString and loadRequest ask with
 * Other. A clicked anchor arrives through linkActivated, is resolved against base_, and asks with
 * LinkClicked. An allowed load goes to load(): a readable local file is handed to show(), and any
 * other address gets a deferred didFailLoadWithError. show() records the page, reports the start
 * at once and the finish on a later event-loop turn.
 */
#include "platform/ui/WebView.h"

#include "platform/ui/WebViewDelegate.h"

#include <QFile>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>
#include <QWidget>

WebView::WebView(const QRectF& frame) : View(frame) {
    browser_ = new QTextBrowser(widget());
    // The browser follows no link itself; only anchorClicked reaches linkActivated, so every
    // navigation passes the delegate.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    browser_->setFrameShape(QFrame::NoFrame);
    browser_->setGeometry(widget()->rect());
    // The view's widget is the connection's context, so the connection ends when that widget is
    // destroyed.
    QObject::connect(browser_, &QTextBrowser::anchorClicked, widget(),
                     [this](const QUrl& url) { linkActivated(url); });
    setBackgroundColor(Color::whiteColor());
}

WebView::~WebView() {
    // Cutting the connection here keeps a late anchorClicked from calling linkActivated while the
    // view's members are being torn down.
    QObject::disconnect(browser_, nullptr, widget(), nullptr);
}

void WebView::setBackgroundColor(const Color& color) {
    View::setBackgroundColor(color);
    // The page is drawn over the view's own background, so a clear web view shows what lies
    // beneath it.
    QPalette palette = browser_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    browser_->setPalette(palette);
    browser_->viewport()->setAutoFillBackground(false);
    browser_->setAutoFillBackground(false);
}

void WebView::layoutSubviews() {
    browser_->setGeometry(widget()->rect());
}

bool WebView::ask(const QUrl& url, WebViewNavigationType type) {
    // Holds the view alive while the delegate runs, in case the delegate drops the last reference
    // to it.
    auto keep = weak_from_this().lock();
    if (auto* delegate = delegate_.get()) {
        return delegate->shouldStartLoadWithRequest(this, url, type);
    }
    return true;
}

void WebView::loadHTMLString(const QString& html, const QUrl& baseURL) {
    const QUrl request = baseURL.isEmpty() ? QUrl(QStringLiteral("about:blank")) : baseURL;
    if (!ask(request, WebViewNavigationType::Other)) {
        return;
    }
    // An empty baseURL is reported as about:blank but stored empty, so later links are used as
    // they come, unresolved.
    base_ = baseURL;
    show(html, request);
}

void WebView::loadRequest(const QUrl& url) {
    if (!ask(url, WebViewNavigationType::Other)) {
        return;
    }
    load(url);
}

void WebView::linkActivated(const QUrl& link) {
    const QUrl url = base_.isEmpty() ? link : base_.resolved(link);
    if (!ask(url, WebViewNavigationType::LinkClicked)) {
        return;
    }
    load(url);
}

void WebView::load(const QUrl& url) {
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        // A local file that cannot be opened falls through to the same failure as a non-file
        // address.
        if (file.open(QIODevice::ReadOnly)) {
            base_ = url;
            show(QString::fromUtf8(file.readAll()), url);
            return;
        }
    }
    std::weak_ptr<View> weak = weak_from_this();
    const QString error = QStringLiteral("This view cannot show %1").arg(url.toString());
    // The failure comes on a later event-loop turn, after the caller has returned, and only if the
    // view still exists.
    QTimer::singleShot(0, widget(), [this, weak, error] {
        if (auto keep = weak.lock()) {
            if (auto* delegate = delegate_.get()) {
                delegate->didFailLoadWithError(this, error);
            }
        }
    });
}

void WebView::show(const QString& html, const QUrl& url) {
    html_ = html;
    current_ = url;
    browser_->setHtml(html);
    std::weak_ptr<View> weak = weak_from_this();
    if (auto* delegate = delegate_.get()) {
        delegate->webViewDidStartLoad(this);
    }
    // The finish is reported one turn later, so the delegate sees start and finish as separate
    // steps; the weak pointer skips it once the view is gone.
    QTimer::singleShot(0, widget(), [this, weak] {
        if (auto keep = weak.lock()) {
            if (auto* delegate = delegate_.get()) {
                delegate->webViewDidFinishLoad(this);
            }
        }
    });
}

QRectF WebView::linkRect(const QString& href) const {
    QTextDocument* document = browser_->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.charFormat().anchorHref() != href) {
                continue;
            }
            QTextCursor cursor(document);
            // Measures the caret at the fragment's middle character, so the result is one line
            // tall; qMax keeps it at least 2 pixels wide.
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            const QRect r = browser_->cursorRect(cursor);
            // Converts from the browser's viewport coordinates to the view's widget, which the
            // browser fills.
            const QPoint topLeft = browser_->viewport()->mapTo(widget(), r.topLeft());
            return QRectF(topLeft, QSizeF(qMax(2, r.width()), r.height()));
        }
    }
    return {};
}

void WebView::setDelegate(WebViewDelegate* delegate) {
    delegate_.set(delegate);
}
