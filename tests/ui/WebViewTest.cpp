#include "platform/ui/WebView.h"

#include "platform/ui/UserInput.h"
#include "platform/ui/WebViewDelegate.h"
#include "tests/ui/UiFixture.h"

#include <QTextBrowser>

namespace {
struct LinkDelegate : WebViewDelegate {
    std::vector<std::pair<QUrl, WebViewNavigationType>> requests;
    int finished = 0;
    bool shouldStartLoadWithRequest(WebView*, const QUrl& url,
                                    WebViewNavigationType type) override {
        requests.emplace_back(url, type);
        return type != WebViewNavigationType::LinkClicked;
    }
    void webViewDidFinishLoad(WebView*) override { ++finished; }
};
} // namespace

TEST_F(UiFixture, LinkTapReachesTheDelegateAsTypeZeroAndARefusalKeepsThePage) {
    auto web = std::make_shared<WebView>(QRectF(20, 130, 300, 200));
    web->setOpaque(false);
    web->setBackgroundColor(Color::clearColor());
    LinkDelegate delegate;
    web->setDelegate(&delegate);
    rootView().addSubview(web);
    const QString html = QStringLiteral("<p align=\"left\"><b>website:</b>&nbsp;&nbsp;"
                                        "<a href=\"https://example.org/\">example.org</a></p>");
    web->loadHTMLString(html, QUrl());
    ASSERT_EQ(delegate.requests.size(), 1u);
    EXPECT_EQ(delegate.requests[0].second, WebViewNavigationType::Other);
    ASSERT_TRUE(waitUntil([&] { return delegate.finished == 1; }));

    ASSERT_TRUE(UserInput::tapLink(*web, QStringLiteral("https://example.org/")));
    ASSERT_EQ(delegate.requests.size(), 2u);
    EXPECT_EQ(int(delegate.requests[1].second), 0);
    EXPECT_EQ(delegate.requests[1].first, QUrl(QStringLiteral("https://example.org/")));
    EXPECT_EQ(web->html(), html);
    EXPECT_TRUE(web->browser()->toPlainText().contains(QStringLiteral("example.org")));
}
