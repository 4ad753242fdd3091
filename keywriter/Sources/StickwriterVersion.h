#pragma once

// Identity of the key writer.
inline constexpr char StickwriterVersion[] = "1.5.19";
inline constexpr char StickwriterApplicationName[] = "Tavrolix USB Creator";
inline constexpr char StickwriterOrganization[] = "QRV";
