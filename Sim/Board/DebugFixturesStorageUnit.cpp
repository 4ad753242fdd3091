/*
 * Chooses the storage debug answer by storage model: a fixed idle block for model 2, another
 * provider's answer for the rest. The model comes from a process-wide callback that is looked up
 * at each request, so it can be set or replaced after the providers are installed.
 */
#include <Sim/DebugFixturesStorageUnit.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace Sim::DebugFixtures {

namespace {
constexpr int StorageUnitModel = 2;

struct ModelSource {
    std::mutex lock;
    std::function<int()> model;
};
ModelSource& Source()
{
    static ModelSource source;
    return source;
}
} // namespace

std::array<std::uint32_t, 14> StorageUnitDebugWords()
{
    // Idle: no command pending, all 64 slots free; both SFP links up
    // without an error or a pause, the packets of the unit's polling.
    return {0, 64, 0, 0, 0, 107'204, 0, 1, 0, 0, 0, 107'193, 0, 1};
}

std::vector<std::uint8_t> StorageUnitDebugBlock()
{
    std::vector<std::uint8_t> block(DebugMailbox::BlockSize, 0);
    const auto words = StorageUnitDebugWords();
    std::memcpy(block.data(), words.data(), sizeof words);
    return block;
}

DebugMailbox::Provider StorageDebugProvider(std::function<int()> model, DebugMailbox::Provider otherwise)
{
    auto unit = DebugMailbox::FixedBlock(StorageUnitDebugBlock());
    return [model = std::move(model), unit = std::move(unit), otherwise = std::move(otherwise)](
               const DebugMailbox::Input& input, DebugMailbox::Block& block) {
        // Without a model function, or with another model, the request goes to the other provider;
        // if that is empty too, false leaves it unanswered.
        if (model && model() == StorageUnitModel)
            return unit(input, block);
        return otherwise ? otherwise(input, block) : false;
    };
}

void SetStorageModelSource(std::function<int()> model)
{
    std::lock_guard lock(Source().lock);
    Source().model = std::move(model);
}

std::function<int()> StorageModelSource()
{
    return [] {
        std::function<int()> model;
        {
            // The callback is copied under the lock but run after its release, so one that calls
            // SetStorageModelSource itself cannot deadlock.
            std::lock_guard lock(Source().lock);
            model = Source().model;
        }
        return model ? model() : 1;
    };
}

} // namespace Sim::DebugFixtures
