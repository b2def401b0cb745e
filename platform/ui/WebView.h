#pragma once

#include "platform/ui/DelegateGuard.h"
#include "platform/ui/View.h"

#include <QUrl>

class QTextBrowser;
class WebViewDelegate;

// Shows an HTML fragment (rich text: paragraphs, bold, links, lists, tables). Every load asks
// the delegate first: a tapped link with navigation type LinkClicked (0) and the link's address,
// anything else with Other; a refused load leaves the page as it is. The view shows local files
// only: an allowed link to another kind of address fails with didFailLoadWithError.
class WebView : public View {
public:
    explicit WebView(const QRectF& frame = {});
    ~WebView() override;

    WebViewDelegate* delegate() const { return delegate_.raw(); }
    void setDelegate(WebViewDelegate* delegate);

    void loadHTMLString(const QString& html, const QUrl& baseURL = {});
    void loadRequest(const QUrl& url);
    void setBackgroundColor(const Color& color) override;
    QString html() const { return html_; }
    QUrl currentURL() const { return current_; }
    // Where the first link to href is drawn, in the view's coordinates (empty when absent).
    QRectF linkRect(const QString& href) const;
    QTextBrowser* browser() const { return browser_; }

    void layoutSubviews() override;

private:
    void linkActivated(const QUrl& url);
    bool ask(const QUrl& url, WebViewNavigationType type);
    void load(const QUrl& url);
    void show(const QString& html, const QUrl& url);

    DelegateGuard<WebViewDelegate> delegate_;
    QTextBrowser* browser_ = nullptr;
    QString html_;
    QUrl base_;
    QUrl current_;
};
