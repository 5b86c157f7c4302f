#pragma once
// The owner's settings record and the touch calibration as the core settings and the input unit
// keep them; the firmware area reads and writes them in its image.
#include "types.h"

struct FirmwareAccessPoint {
    u8 ipAddress[4];
    u8 gateway[4];
    u8 primaryDns[4];
    u8 secondaryDns[4];
    u8 subnetMask; // prefix length
};

struct FirmwareUserSettings {
    u8 consoleType;
    u8 favouriteColour;
    u8 birthdayMonth;
    u8 birthdayDay;
    u16 nickname[11];
    u8 nicknameLength;
    u16 message[27];
    u8 messageLength;
    u8 language;
    u8 backlightLevel;
    u16 adcX1, adcY1;
    u8 screenX1, screenY1;
    u16 adcX2, adcY2;
    u8 screenX2, screenY2;
    u8 macAddress[6];
    u8 userId[6];
    FirmwareAccessPoint accessPoints[3];
};

// The touch-screen reference points that reset hands to the touch conversion.
struct TouchCalibration {
    u16 adcX1, adcX2, adcY1, adcY2;
    u16 adcWidth, adcHeight; // x2 - x1, y2 - y1
    u8 scrX1, scrX2, scrY1, scrY2;
    u16 scrWidth, scrHeight;
};

// The record a console leaves the factory with (the boot code and the settings start from it).
void Firmware_DefaultUserSettings(FirmwareUserSettings* settings);
