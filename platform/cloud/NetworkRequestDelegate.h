#pragma once

// Told when one of the cloud client's network requests starts and when it stops (on the
// interface thread); every start is followed by one stop.
class NetworkRequestDelegate {
public:
    virtual ~NetworkRequestDelegate() = default;
    virtual void networkRequestStarted() = 0;
    virtual void networkRequestStopped() = 0;
};
