/*
 * A parameter whose value is the number of its item nodes, which are named "1" up to count_.
 * SetValue checks the metadata, lets SetChildCount add or remove items at the end, then applies
 * the dependencies; when the list has grown, the one-argument form also resets the parameters of
 * the new items. The Force methods work from the static metadata_ and skip the visibility and
 * editability checks. After construction count_ moves only in AddChild and RemoveChild, one step
 * per item, so that the names stay without gaps.
 */
#include "Qrv/Configuration/ListParameterNode.hpp"

#include <charconv>
#include <stdexcept>
#include <vector>

#include "Qrv/Configuration/NodeBuilder.hpp"
#include "Qrv/Configuration/NodeClassificator.hpp"
#include "Qrv/Configuration/NodeLookups.hpp"

namespace Qrv::Configuration {

namespace {

// Called from the initialiser list, so bad counts throw before an item is built. Default 2 with
// bounds 1 to 5 passes, default 0 with the same bounds throws.
ListValueMetadata CheckedMetadata(unsigned int defaultCount, unsigned int minimum, unsigned int maximum)
{
    if (maximum < minimum)
        throw std::runtime_error("Invalid minimum/maximum counts");
    if (defaultCount < minimum || defaultCount > maximum)
        throw std::runtime_error("Default count not in bounds");
    return ListValueMetadata{defaultCount, minimum, maximum};
}

// The item number of a name, or 0 for a name that is not one.
unsigned int ItemNumber(const std::string& name)
{
    unsigned int number = 0;
    const char* end = name.data() + name.size();
    auto [last, error] = std::from_chars(name.data(), end, number);
    // The whole name must be consumed: "12" gives 12, while "12a", an empty name and a number too
    // large for unsigned int give 0. Items count from 1, which leaves 0 free as the marker.
    return error == std::errc() && last == end ? number : 0;
}

// Whether `node` lies below `ancestor`.
bool IsBelow(const Node* node, const Node* ancestor)
{
    for (const Node* above = node->GetParent(); above != nullptr; above = above->GetParent())
        if (above == ancestor)
            return true;
    return false;
}

// The parameters of the items past oldCount reset (without their cascades)
// in the list's reset order, each taken by its node. Only the reset of a
// list or a union changes the tree's shape, and only below it (its run in
// the walk): before such a reset that may change it (a list whose count is
// not its default; any union, whose default may come from metadata) the
// URIs of its run are worked out, and when it did change, the run's
// parameters are looked up by those URIs in their turn (a node gone is then
// not found): the same resets as looking every parameter up by its URI.
void ResetNewItems(ListParameterNode& list, unsigned int oldCount)
{
    NodeClassificator classificator(&list);
    // Each place is an index into walk, and items, runEnds, uris and byURI share that index.
    const std::vector<std::size_t> places = classificator.OrderPlacesForReset();
    const std::vector<const Node*>& walk = classificator.Parameters();
    // Worked out while every node is there: each parameter's item number,
    // and the end of the run below each list and union.
    std::vector<unsigned int> items(walk.size(), 0);
    // An end of 0 stays for parameters that are neither list nor union, and so fails the
    // mayReshape test below.
    std::vector<std::size_t> runEnds(walk.size(), 0);
    for (std::size_t i = 0; i < walk.size(); ++i) {
        const Node* item = walk[i];
        // Climbs to the direct child of the list. A node that is an item itself, or that has no
        // such ancestor, keeps number 0 and is never reset.
        while (item != nullptr && item->GetParent() != &list)
            item = item->GetParent();
        if (item != nullptr && item != walk[i])
            items[i] = ItemNumber(item->GetName().ToString());
        const ParameterNode* parameter = walk[i]->AsParameterNode();
        if (parameter != nullptr && (parameter->IsList() || parameter->IsUnion())) {
            std::size_t end = i + 1;
            // Relies on the walk placing the nodes below a container directly after it, so the
            // first node outside ends the run.
            while (end < walk.size() && IsBelow(walk[end], walk[i]))
                ++end;
            runEnds[i] = end;
        }
    }
    // The length of the list's own URI, cut off the front of a full URI because GetChild is asked
    // relative to the list.
    const std::size_t below = list.AbsoluteURI().Size();
    std::vector<URI> uris(walk.size());
    std::vector<bool> byURI(walk.size(), false);
    for (const std::size_t place : places) {
        const unsigned int number = items[place];
        // Growing from 2 to 4 resets what lies in items 3 and 4. The second test skips items that
        // an earlier reset may have taken away again, and has to come before the node pointer is
        // used.
        if (number <= oldCount || number > list.GetValue())
            continue;
        ParameterNode* parameter =
            byURI[place] ? Node::ParameterOf(list.GetChild(
                               SubURI(uris[place].cbegin() + static_cast<std::ptrdiff_t>(below), uris[place].cend())))
                         : const_cast<Node*>(walk[place])->AsParameterNode();
        if (parameter == nullptr)
            continue;
        const auto* nested = parameter->IsList() ? dynamic_cast<const ListParameterNode*>(parameter) : nullptr;
        // A run end beyond place + 1 means that the walk holds at least one node below this one;
        // without any, no later place depends on its shape.
        const bool mayReshape = runEnds[place] > place + 1 &&
                                (parameter->IsUnion() || (nested != nullptr && nested->GetStaticMetadata().defaultCount !=
                                                                                    nested->GetValue()));
        if (!mayReshape) {
            parameter->ForceResetValue(false);
            continue;
        }
        // The run's URIs while its nodes are there (those already taken by
        // URI keep theirs: a node's path never changes while it is there).
        const std::size_t end = runEnds[place];
        std::vector<URI> run(end - place - 1);
        // Entry q of the walk goes to slot q - place - 1 of the run. Where byURI is set, the walk
        // pointer may refer to a node that is gone, so the URI is copied instead of asked from the
        // node.
        for (std::size_t q = place + 1; q < end; ++q)
            run[q - place - 1] = byURI[q] ? uris[q] : walk[q]->AbsoluteURI();
        const std::size_t children = parameter->ChildCount();
        // Taken by value before the reset, to be compared with the union's value after it; a list
        // is compared by its number of children.
        const std::vector<std::string> alternatives =
            parameter->IsUnion() ? parameter->AsUnion().GetValue() : std::vector<std::string>();
        parameter->ForceResetValue(false);
        const bool changed = parameter->IsUnion() ? parameter->AsUnion().GetValue() != alternatives
                                                  : parameter->ChildCount() != children;
        if (!changed)
            continue;
        for (std::size_t q = place + 1; q < end; ++q) {
            // From here on the walk pointers of this run must not be followed, as the reset may
            // have destroyed their nodes. An inner container taken by URI can mark its own run
            // again in its turn.
            uris[q] = std::move(run[q - place - 1]);
            byURI[q] = true;
        }
    }
}

} // namespace

ListParameterNode::ListParameterNode(const URI::NodeID& name, unsigned int defaultCount, unsigned int minimumCount,
                                     unsigned int maximumCount, ChildTemplate childTemplate,
                                     const std::shared_ptr<const Permission>& permission)
    : ParameterNode(name, permission), metadata_(CheckedMetadata(defaultCount, minimumCount, maximumCount)),
      childTemplate_(std::move(childTemplate))
{
    // Done in the body, when childTemplate_ is already set, because AddChild calls the template
    // for each item. The initial items are not announced through OnNodeAdded.
    SetChildCount(defaultCount, false);
}

ListParameterNode::ListParameterNode(const URI::NodeID& name, unsigned int defaultCount, unsigned int minimumCount,
                                     unsigned int maximumCount, ChildTemplate childTemplate)
    : ListParameterNode(name, defaultCount, minimumCount, maximumCount, std::move(childTemplate), nullptr)
{
}

// Takes over count_ as it is and does not run the template again. The copy is completed by
// FinishClone in clone.
ListParameterNode::ListParameterNode(const ListParameterNode& other, Node* parent)
    : ParameterNode(other, parent), metadata_(other.metadata_), childTemplate_(other.childTemplate_),
      count_(other.count_)
{
}

std::unique_ptr<Node> ListParameterNode::clone(Node* parent) const
{
    return FinishClone(std::unique_ptr<Node>(new ListParameterNode(*this, parent)));
}

bool ListParameterNode::IsChildCountInBounds(unsigned int count, const ListValueMetadata& metadata)
{
    // Both ends belong to the range: with bounds 1 to 5, counts 1 and 5 pass, 0 and 6 do not.
    return metadata.minimum <= count && count <= metadata.maximum;
}

std::string ListParameterNode::GetOutOfRangeErrorMessage(unsigned int count, const ListValueMetadata& metadata)
{
    return "Count (" + std::to_string(count) + ") is out of range [" + std::to_string(metadata.minimum) + ";" +
           std::to_string(metadata.maximum) + "]";
}

ParameterMetadata<ListValueMetadata> ListParameterNode::GetMetadata() const
{
    // SetValue and Validate check against this result, while ForceValue and ForceResetValue read
    // metadata_ directly.
    return EffectiveMetadata(metadata_);
}

Node* ListParameterNode::AddChild()
{
    // With count_ at 2 the new item is named "3". It is filled by the template before it joins the
    // tree, so a template that throws leaves the tree and count_ as they were.
    auto item = std::make_unique<Node>(URI::NodeID(std::to_string(count_ + 1)));
    NodeBuilder builder(item.get());
    childTemplate_(builder);
    // The plain pointer is taken first because the next call moves the ownership into the tree.
    Node* added = item.get();
    Node::AddChild(std::move(item), false);
    ++count_;
    NoteChange();
    return added;
}

std::shared_ptr<Node> ListParameterNode::RemoveChild()
{
    // Takes the last item, whose name equals count_: with 3 items "3" goes and "1" and "2" stay.
    // The caller receives the ownership.
    std::shared_ptr<Node> removed = DetachChild(URI::NodeID(std::to_string(count_)));
    if (!removed)
        throw std::runtime_error("A child that is supposed to exist doesn't exist");
    --count_;
    NoteChange();
    return removed;
}

void ListParameterNode::SetChildCount(unsigned int count, bool notify)
{
    if (count > count_) {
        std::vector<Node*> added;
        added.reserve(count - count_);
        // AddChild raises count_ itself, which is what ends the loop; RemoveChild lowers it
        // likewise in the loop below.
        while (count_ < count)
            added.push_back(AddChild());
        if (notify)
            OnNodeAdded(added);
    } else if (count < count_) {
        // Holds the detached nodes, highest number first, until OnNodeRemoved has returned.
        // Removals are reported whatever notify says; it governs only the additions.
        std::vector<std::shared_ptr<Node>> removed;
        removed.reserve(count_ - count);
        while (count_ > count)
            removed.push_back(RemoveChild());
        OnNodeRemoved(removed);
    }
}

SetValueResult ListParameterNode::SetValue(const unsigned int& count,
                                           const ParameterMetadata<ListValueMetadata>& metadata)
{
    if (!metadata.IsVisible() || !metadata.IsEditable())
        return NotEditable();
    // Comes before the equality test, so even the current count is refused when it lies outside
    // the bounds in force. An unchanged count within them succeeds without applying dependencies.
    if (!IsChildCountInBounds(count, metadata.GetValueMetadata()))
        return SetValueResult(Failure(GetOutOfRangeErrorMessage(count, metadata.GetValueMetadata())));
    if (count == count_)
        return SetValueResult(ImpactedParameters());
    SetChildCount(count, true);
    return SetValueResult(ApplyDependencies(*this));
}

SetValueResult ListParameterNode::SetValue(const unsigned int& count)
{
    const unsigned int oldCount = count_;
    SetValueResult result = SetValue(count, GetMetadata());
    // Judged by the count and not by the result: a refused, unchanged or lowered count leaves
    // nothing new to reset. The resets come after the dependencies were applied.
    if (count_ > oldCount)
        ResetNewItems(*this, oldCount);
    return result;
}

SetValueResult ListParameterNode::ResetValue()
{
    // The default comes from the same metadata that SetValue then checks against, so a hidden or
    // locked list is not reset this way.
    const ParameterMetadata<ListValueMetadata> metadata = GetMetadata();
    return SetValue(metadata.GetValueMetadata().defaultCount, metadata);
}

SetValueResult ListParameterNode::ForceValue(int64_t count, bool applyDependencies)
{
    // Only negative counts and counts above the static maximum are refused: with bounds 2 to 5, 6
    // fails but 1 goes through. Comparing as int64_t before the cast keeps a large or negative
    // count from wrapping into range.
    if (count < 0 || count > static_cast<int64_t>(metadata_.maximum))
        return SetValueResult(Failure("Count (" + std::to_string(count) + ") is out of range [" +
                                      std::to_string(metadata_.minimum) + ";" + std::to_string(metadata_.maximum) +
                                      "]"));
    SetChildCount(static_cast<unsigned int>(count), false);
    if (applyDependencies)
        ApplyResetDependencies(*this);
    return SetValueResult(ImpactedParameters());
}

void ListParameterNode::ForceResetValue(bool applyDependencies)
{
    // The result can be dropped, since CheckedMetadata made sure that the default does not exceed
    // the maximum.
    ForceValue(metadata_.defaultCount, applyDependencies);
}

ValidationResults ListParameterNode::Validate(unsigned int count) const
{
    const ParameterMetadata<ListValueMetadata> metadata = GetMetadata();
    if (!IsChildCountInBounds(count, metadata.GetValueMetadata()))
        return Failure(GetOutOfRangeErrorMessage(count, metadata.GetValueMetadata()));
    // The dependency validation is reached only by a count within bounds; otherwise the range
    // failure is the whole answer.
    if (IsParameterDependencyOwner())
        return ValidateParameter<unsigned int>(*this, count);
    return ValidationResults();
}

ValidationResults ListParameterNode::Validate() const
{
    return Validate(count_);
}

bool ListParameterNode::IsParameterValueEqual(const ParameterNode* other) const
{
    const auto* list = dynamic_cast<const ListParameterNode*>(other);
    // Compares the number of items, not what they hold. A null pointer or another kind of node
    // fails the cast and counts as different.
    return list != nullptr && list->ChildCount() == ChildCount();
}

void ListParameterNode::CopyParameterValue(const ParameterNode* other)
{
    // Copies the count without applying dependencies; item contents are not touched here. A null
    // pointer or another kind of node is ignored.
    if (const auto* list = dynamic_cast<const ListParameterNode*>(other))
        ForceValue(list->count_, false);
}

} // namespace Qrv::Configuration
