/*
 * Brings the stored configuration line into the live configuration at start and publishes the
 * result through a global pointer. The file is found first, loaded into a separate object, then
 * committed to the shared configuration. A missing or refused line is logged and leaves the live
 * values as they were, so the pointer is set in these cases too. Only an exception makes the start
 * fail, with its text handed back to the caller.
 */
#include "HostConfiguration.h"

#include "HostLog.h"

#include <Dependencies/ConfigurationException.h>
#include <Dependencies/FeaturesFiles.h>
#include <Dependencies/SystemHardware.h>
#include <ParameterStore/Config.h>
#include <ParameterStore/SharedConfiguration.h>

#include <Core/System/Os/RootedPath.h>

#include <cstdio>
#include <exception>
#include <sys/stat.h>

namespace {

constexpr char CurrentLinePath[] = "/mnt/APPS/data/setup/cfg00001.lin";

} // namespace

bool LoadStoredConfiguration(std::string& error)
{
    namespace System = Qrv::Tavrolix::Configuration::System;
    try {
        System::SharedConfiguration& shared = System::Configuration();
        CConfig& live = shared.GetConfiguration();
        // The current line is line 0 unless the live configuration names one.
        char path[128] = {};
        live.GetPath(path, sizeof path);
        struct stat named {};
        if (::stat(Jvx::Os::RootedPath(path).c_str(), &named) != 0) {
            std::snprintf(path, sizeof path, "%s", CurrentLinePath);
        }
        struct stat st {};
        if (::stat(Jvx::Os::RootedPath(path).c_str(), &st) != 0) {
            HostLog(1, "Configuration: no stored line %s, the defaults stay", path);
        } else {
            // Loading into a separate object means that a line refused halfway has changed nothing
            // in the live configuration.
            CConfig stored(System::Hardware(), System::FeaturesFiles::GetFeatures());
            // The server's own line at start: every parameter of it, the
            // machine's own (the table load among them) included.
            const auto loaded = stored.LoadAllParameters(path);
            // Codes up to and including CFG_RC_PROTECTED_CHANGED count as loaded; only a greater
            // one refuses the line.
            if (loaded > CFG_RC_PROTECTED_CHANGED) {
                HostLog(1, "Configuration: line %s not loaded (code %u), the defaults stay", path,
                        static_cast<unsigned>(loaded));
            } else {
                const auto committed =
                    shared.CommitConfiguration(stored, CFG_CATEGORY_FULL_MASK, SECURITY_LEVEL_PROTECTED, false, nullptr);
                HostLog(1, "Configuration: line %s loaded, commit code %u", path,
                        static_cast<unsigned>(committed.GetCode()));
                // Nothing to apply yet: the hub applies everything once built.
                shared.SetAnalyzeFlag(false);
            }
        }
        // This points into the shared configuration and owns nothing. It is set before the check,
        // whose outcome is only logged and does not alter the return value.
        GL_pConfig_O = &live;
        CONFIGPARAM offending = CFG_PARAM_NONE;
        const auto check = live.CheckConfig(offending);
        if (check == CFG_RC_OK) {
            HostLog(1, "Configuration: CheckConfig 0");
        } else {
            HostLog(1, "Configuration: CheckConfig %u on parameter %u; the run goes on with it",
                    static_cast<unsigned>(check), static_cast<unsigned>(offending));
        }
        return true;
    } catch (const Qrv::Tavrolix::Configuration::ConfigurationException& e) {
        // The library's exceptions carry their text in the message, not in
        // what().
        error = "appcore: the live configuration cannot be built: " + e.GetMessage();
        return false;
    } catch (const std::exception& e) {
        error = std::string("appcore: the live configuration cannot be built: ") + e.what();
        return false;
    } catch (...) {
        // Catches what does not derive from std::exception, so that nothing thrown here leaves the
        // function.
        error = "appcore: the live configuration cannot be built (shared memory \"ConfigData\")";
        return false;
    }
}

void UnpublishConfiguration() { GL_pConfig_O = nullptr; }
