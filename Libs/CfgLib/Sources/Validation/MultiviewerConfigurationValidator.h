/*
 * Declares stateless checks for multiviewer settings, most of which take the store and a candidate
 * value and return 0 to accept it or a rule code to refuse it. The candidate is passed in
 * separately, so it can be judged before it is stored. The unnumbered rules hold the logic, and
 * the numbered ones bind it to the parameter of one screen.
 */
#pragma once
// Rules of the multiviewer screens: grid layout, grid cells, audio
// monitoring and the outputs. One body serves the four screens, behind a
// gate that asks whether the screen's parameter applies.

#include "Validation/Rules.h"

namespace Qrv::Tavrolix::Configuration::Validators {

class MultiviewerConfigurationValidator
{
public:
    using RuleCode = Validation::RuleCode;
    using Result = Validation::Result;

    // Steps from a base parameter to a later one by adding to its numeric value; this relies on
    // the identifiers of a series being consecutive.
    static CONFIGPARAM Add(CONFIGPARAM base, unsigned int offset);

    static RuleCode ValidateLayoutSupportByHardware(const CConfigControl& store, unsigned int layout);
    // Calling this directly bypasses the availability gate; the numbered variants include it.
    static RuleCode ValidateLayout(const CConfigControl& store, unsigned int layout);
    static RuleCode ValidateLayout1(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateLayout2(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateLayout3(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateLayout4(const CConfigControl& store, unsigned int value);
    // A further condition on the second screen's layout, separate from ValidateLayout2; a value
    // must satisfy both.
    static RuleCode ValidateLayoutForMultiviewer2(const CConfigControl& store, unsigned int value);

    static RuleCode ValidateGridCell(const CConfigControl& store, unsigned int value);
    // Here cell selects the parameter, counted from 0, and value is the content proposed for it.
    static RuleCode ValidateGridCellForMultiviewer1(const CConfigControl& store, unsigned int cell, unsigned int value);
    static RuleCode ValidateGridCellForMultiviewer2(const CConfigControl& store, unsigned int cell, unsigned int value);
    static RuleCode ValidateGridCellForMultiviewer3(const CConfigControl& store, unsigned int cell, unsigned int value);
    static RuleCode ValidateGridCellForMultiviewer4(const CConfigControl& store, unsigned int cell, unsigned int value);

    static RuleCode ValidateAudioMonitoring(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateAudioMonitoring1(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateAudioMonitoring2(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateAudioMonitoring3(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateAudioMonitoring4(const CConfigControl& store, unsigned int value);

    static RuleCode ValidateAudioMonitoringLeftRightTracks(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateAudioMonitoringLeftRightTracks1(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateAudioMonitoringLeftRightTracks2(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateAudioMonitoringLeftRightTracks3(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateAudioMonitoringLeftRightTracks4(const CConfigControl& store, unsigned int value);

    static RuleCode ValidateHDOutputFormat(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateDB15Output(const CConfigControl& store, unsigned int value);

    // Takes no candidate: both layouts must already be in the store.
    static Result ValidateCellCount(const CConfigControl& store);
};

} // namespace Qrv::Tavrolix::Configuration::Validators
