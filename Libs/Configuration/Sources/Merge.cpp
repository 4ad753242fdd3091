/*
 * Merges remote changes into a local configuration, with a reference as the common base of both.
 * The constructor compares each side with the reference, imports what only the remote side changed
 * or what needs no decision, and keeps the rest in conflicts_ until Resolve settles it. Each
 * import goes to both local_ and reference_, so that a merged parameter no longer counts as a
 * local change.
 */
#include "Qrv/Configuration/Merge.hpp"

#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/ConfigurationComparator.hpp"

namespace Qrv::Configuration {

namespace {

bool IsContainer(const Configuration& configuration, const URI& uri)
{
    const int type = configuration.GetParameterType(uri);
    return type == Configuration::List || type == Configuration::Union;
}

bool IsStrictlyBelow(const URI& uri, const URI& container)
{
    // The size test leaves out the container itself.
    return uri.Size() > container.Size() && uri.IsRoot(container);
}

} // namespace

Merge::Merge(Configuration& local, Configuration& reference, Configuration& remote,
             const std::vector<std::string>& changes)
    : local_(local), reference_(reference), remote_(remote)
{
    const Differences localChanges = ConfigurationComparator::Compare(local_, reference_);
    // An empty list asks for a full comparison, whereas a list holding only empty strings means no
    // remote change at all.
    const Differences remoteChanges = changes.empty() ? ConfigurationComparator::Compare(remote_, reference_)
                                                      : ConvertStringToDifferences(changes);
    const Differences both = localChanges.Intersection(remoteChanges);
    for (const Difference& change : both) {
        const Difference& remoteChange = *remoteChanges.Find(change.GetURI());
        // Equal values still need the import to bring reference_ up to date. A parameter that
        // cannot be edited locally takes the remote value without a conflict.
        if (local_.IsParameterValueEqual(remote_, change.GetURI()) || !local_.IsEditable(change.GetURI()))
            MergeParameter(change.GetURI());
        else
            conflicts_.emplace_back(change, remoteChange);
    }

    std::vector<URI> containers;
    for (const Difference& change : remoteChanges)
        if (IsContainer(remote_, change.GetURI()))
            containers.push_back(change.GetURI());
    // Remotely changed lists and unions with a conflict below them. Remote-only changes under such
    // a container are held back as conflicts too: a conflict in item 2 of a changed list also
    // holds a remote change in item 3, so that both are settled together.
    std::vector<URI> contested;
    for (const Conflict& conflict : conflicts_)
        for (const URI& container : containers)
            if (IsStrictlyBelow(conflict.remote.GetURI(), container))
                contested.push_back(container);

    const Differences remoteOnly = remoteChanges - localChanges;
    for (const Difference& change : remoteOnly) {
        bool held = false;
        for (const URI& container : contested)
            if (change.GetURI().IsRoot(container)) {
                held = true;
                break;
            }
        if (held)
            conflicts_.emplace_back(change, *remoteChanges.Find(change.GetURI()));
        else
            MergeParameter(change.GetURI());
    }

    // Importing a list or union can change which nodes exist, so dependencies and validations are
    // rebuilt after it.
    if (!containers.empty()) {
        reference_.BuildDependenciesAndValidations();
        local_.BuildDependenciesAndValidations();
    }
}

void Merge::MergeParameter(const URI& uri)
{
    local_.ImportParameterValue(uri, remote_);
    reference_.ImportParameterValue(uri, remote_);
    merged_.push_back(uri);
}

void Merge::Resolve(Resolution resolution)
{
    for (const Conflict& conflict : conflicts_) {
        const URI& uri = conflict.local.GetURI();
        if (resolution == TakeRemote) {
            local_.ImportParameterValue(uri, remote_);
            reference_.ImportParameterValue(uri, remote_);
        } else if (resolution == KeepLocal) {
            // The reference takes the remote value while local_ keeps its own, which therefore
            // shows as a local change in the next comparison.
            reference_.ImportParameterValue(uri, remote_);
        }
    }
    for (const Conflict& conflict : conflicts_)
        merged_.push_back(conflict.local.GetURI());
    conflicts_.clear();
    local_.BuildDependenciesAndValidations();
    reference_.BuildDependenciesAndValidations();
}

Differences Merge::ConvertStringToDifferences(const std::vector<std::string>& texts) const
{
    std::vector<Difference> differences;
    for (const std::string& text : texts)
        if (!text.empty())
            differences.emplace_back(URI(text), Difference::Modified);
    return Differences(std::move(differences));
}

} // namespace Qrv::Configuration
