#pragma once

#include "platform/ui/UiTypes.h"

#include <QString>
#include <QUrl>

class WebView;

// Optional callbacks of a web view's delegate. The request is the address to be loaded.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool shouldStartLoadWithRequest(WebView*, const QUrl&, WebViewNavigationType) {
        return true;
    }
    virtual void webViewDidStartLoad(WebView*) {}
    virtual void webViewDidFinishLoad(WebView*) {}
    virtual void didFailLoadWithError(WebView*, const QString&) {}
};
