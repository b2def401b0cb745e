#pragma once

// The alert side of the supported-system check (SupportedSystem): the lists ask it before they
// read the phone.
class SupportedSystemAlert {
public:
    SupportedSystemAlert() = delete;

    // When this copy is refused: logs it, shows the alert and answers true. Interface thread.
    static bool refuseIfUnsupported();
};
