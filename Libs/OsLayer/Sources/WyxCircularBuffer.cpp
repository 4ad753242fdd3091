// Byte ring of whole elements.
#include <Wyx/WyxCircularBuffer.h>

#include <cstring>

// Keeps each element as a 4-byte length header, high byte first, followed by its payload, in one
// block used in a circle. Without slots the elements are packed end to end and may be split across
// the end of the storage; with slots each one sits in a fixed cell of 4 bytes plus the slot size
// and is never split. LockBuffer hands out the payload space itself and marks the header RESERVED,
// and PopBuffer refuses that element until UnlockBuffer clears the mark. Public methods take the
// optional critical section, and the private helpers that touch the ring expect it to be held
// already.
WyxRawCircularBuffer::WyxRawCircularBuffer(WYXRAWCIRCULARBUFFERPARAM* param)
{
    if (param == nullptr)
        return;
    unsigned int status = WYX_ERR_NO_ERROR;
    if (param->BufferSizeInByte_U32 == 0) {
        param->Status_U32 = WYX_ERR_TOO_SMALL;
        return;
    }
    mLock_B = param->MultiThreadAware_B;
    if (mLock_B) {
        status = Wyx_CreateCriticalSection(nullptr, &mCriticalSection_h);
        if (status != WYX_ERR_NO_ERROR) {
            param->Status_U32 = status;
            return;
        }
    }
    const std::uint32_t size = param->BufferSizeInByte_U32;
    const std::uint32_t slots = param->NbMaxBuffer_U32;
    if (param->pData_U8 != nullptr) {
        mExternal_B = true;
        mpData_U8 = param->pData_U8;
        mSize_U32 = size;
        if (slots != 0) {
            // In the caller's memory the headers come out of the given size: 96 bytes with 4 slots
            // leave (96 - 16) / 4 = 20 bytes of payload each. The 64-bit product keeps the first
            // comparison right for large slot counts.
            if (size <= 4ull * slots || (size - 4u * slots) % slots != 0) {
                param->Status_U32 = WYX_ERR_BAD_SIZE;
                return;
            }
            mSlotSize_U32 = (size - 4u * slots) / slots;
        }
    } else {
        if (slots != 0) {
            if (size % slots != 0 || size / slots == 0 || size > 0xFFFFFFFFu - 4u * slots) {
                param->Status_U32 = WYX_ERR_BAD_SIZE;
                return;
            }
            // Here the given size counts payload only and the headers are added: 96 bytes with 4
            // slots give 24 bytes each and 112 bytes of storage.
            mSlotSize_U32 = size / slots;
            mSize_U32 = size + 4u * slots;
        } else {
            mSize_U32 = size;
        }
        mpData_U8 = new std::uint8_t[mSize_U32]();
    }
    mNbMaxElement_U32 = slots;
    // Set only once storage and slot size are settled. Push, pop, skip, peek, lock and unlock test
    // it first and otherwise answer WYX_ERR_EINVAL.
    mUsable_B = true;
    param->Status_U32 = WYX_ERR_NO_ERROR;
}

WyxRawCircularBuffer::~WyxRawCircularBuffer()
{
    // Memory supplied by the caller stays the caller's to free.
    if (!mExternal_B)
        delete[] mpData_U8;
    if (mCriticalSection_h != nullptr)
        Wyx_DestroyCriticalSection(&mCriticalSection_h);
}

void WyxRawCircularBuffer::Enter()
{
    if (mCriticalSection_h != nullptr)
        Wyx_EnterCriticalSection(&mCriticalSection_h);
}

void WyxRawCircularBuffer::Leave()
{
    if (mCriticalSection_h != nullptr)
        Wyx_LeaveCriticalSection(&mCriticalSection_h);
}

std::uint32_t WyxRawCircularBuffer::ReadHeader(std::uint32_t position) const
{
    // The usual case, a header in one piece. On a little-endian machine the swap yields the same
    // value as the byte loop below.
    if (position + 4 <= mSize_U32) {
        std::uint32_t raw = 0;
        std::memcpy(&raw, mpData_U8 + position, 4);
        return __builtin_bswap32(raw);
    }
    std::uint32_t value = 0;
    // A header across the end: at position 46 of 48 its bytes lie at 46, 47, 0 and 1.
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | mpData_U8[position];
        position = position + 1 == mSize_U32 ? 0 : position + 1;
    }
    return value;
}

void WyxRawCircularBuffer::WriteHeader(std::uint32_t position, std::uint32_t value)
{
    if (position + 4 <= mSize_U32) {
        const std::uint32_t raw = __builtin_bswap32(value);
        std::memcpy(mpData_U8 + position, &raw, 4);
        return;
    }
    // Writes the high byte first, the order in which ReadHeader puts a split header together
    // again.
    for (int i = 3; i >= 0; --i) {
        mpData_U8[position] = static_cast<std::uint8_t>(value >> (8 * i));
        position = position + 1 == mSize_U32 ? 0 : position + 1;
    }
}

std::uint32_t WyxRawCircularBuffer::Advance(std::uint32_t position, std::uint32_t count) const
{
    // count never exceeds the storage size here, so one subtraction wraps.
    const std::uint64_t next = static_cast<std::uint64_t>(position) + count;
    // A sum equal to the storage size becomes 0, so a position always stays inside the storage. In
    // 48 bytes, 46 plus 4 gives 2. The sum is 64 bits wide so that it cannot overflow before the
    // wrap.
    return static_cast<std::uint32_t>(next >= mSize_U32 ? next - mSize_U32 : next);
}

void WyxRawCircularBuffer::CopyOut(std::uint32_t position, unsigned char* out, std::uint32_t size) const
{
    // The part up to the end of the storage comes first and the rest from its start: 20 bytes at
    // position 40 of 48 split into 8 and 12. CopyIn splits in the same way.
    const std::uint32_t first = size < mSize_U32 - position ? size : mSize_U32 - position;
    std::memcpy(out, mpData_U8 + position, first);
    if (size > first)
        std::memcpy(out + first, mpData_U8, size - first);
}

void WyxRawCircularBuffer::CopyIn(std::uint32_t position, const unsigned char* in, std::uint32_t size)
{
    const std::uint32_t first = size < mSize_U32 - position ? size : mSize_U32 - position;
    std::memcpy(mpData_U8 + position, in, first);
    if (size > first)
        std::memcpy(mpData_U8, in + first, size - first);
}

bool WyxRawCircularBuffer::Fits(unsigned int size) const
{
    if (mSlotSize_U32 != 0)
        return size <= mSlotSize_U32 && mNbElement_U32 < mNbMaxElement_U32;
    // The ring may be filled to the last byte. Read and write positions are then equal, just as
    // when it is empty, and only the element count tells the two apart.
    return static_cast<std::uint64_t>(mUsed_U32) + size + 4u <= mSize_U32;
}

unsigned int WyxRawCircularBuffer::GetNbFreeElement()
{
    Enter();
    unsigned int free = 0;
    // The unit depends on the mode: free slots with slots, otherwise the largest payload the next
    // push can take. A 48-byte ring with 10 bytes used gives 34.
    if (mUsable_B) {
        if (mSlotSize_U32 != 0)
            free = mNbMaxElement_U32 - mNbElement_U32;
        else
            free = mSize_U32 - mUsed_U32 > 4 ? mSize_U32 - mUsed_U32 - 4 : 0;
    }
    Leave();
    return free;
}

void WyxRawCircularBuffer::Commit(std::uint32_t payload, std::uint32_t size)
{
    // With slots a whole cell is counted and stepped over, however short the payload; Remove has
    // to take off exactly the same amounts.
    if (mSlotSize_U32 != 0) {
        mWrite_U32 = mWrite_U32 + 4 + mSlotSize_U32 >= mSize_U32 ? 0 : mWrite_U32 + 4 + mSlotSize_U32;
        mUsed_U32 += 4 + mSlotSize_U32;
    } else {
        mWrite_U32 = Advance(payload, size);
        mUsed_U32 += 4 + size;
    }
    ++mNbElement_U32;
    // The peak is kept in elements with slots and in bytes, headers included, without them.
    const std::uint32_t level = mSlotSize_U32 != 0 ? mNbElement_U32 : mUsed_U32;
    if (level > mPeak_U32)
        mPeak_U32 = level;
}

unsigned int WyxRawCircularBuffer::PushBuffer(unsigned int size, const unsigned char* data)
{
    // The cast turns away 0 and also sizes of 2^31 or more, which become negative.
    if (static_cast<int>(size) <= 0 || data == nullptr || !mUsable_B)
        return WYX_ERR_EINVAL;
    Enter();
    if (!Fits(size)) {
        Leave();
        return WYX_ERR_FULL;
    }
    // Header and payload are written at the old write position, which Commit then moves, so Commit
    // has to come last.
    WriteHeader(mWrite_U32, size);
    const std::uint32_t payload = Advance(mWrite_U32, 4);
    CopyIn(payload, data, size);
    Commit(payload, size);
    Leave();
    return WYX_ERR_NO_ERROR;
}

// Shared by PopBuffer and Skip. On every error the element stays where it is; size and buffer may
// be null only when copy is false.
unsigned int WyxRawCircularBuffer::Remove(bool copy, unsigned int* size, unsigned char* buffer)
{
    if (mNbElement_U32 == 0) {
        if (size != nullptr)
            *size = 0;
        return WYX_ERR_EMPTY;
    }
    const std::uint32_t header = ReadHeader(mRead_U32);
    // The oldest element is still being filled. Later ones wait behind it even if they are
    // complete, which keeps the order of arrival.
    if ((header & RESERVED) != 0) {
        if (size != nullptr)
            *size = 0;
        return WYX_ERR_BAD_HEADER;
    }
    const std::uint32_t payload = Advance(mRead_U32, 4);
    if (copy) {
        // The caller learns the size needed and can pop again with a larger buffer.
        if (*size < header) {
            *size = header;
            return WYX_ERR_TOO_SMALL;
        }
        CopyOut(payload, buffer, header);
        *size = header;
    }
    mUsed_U32 -= 4;
    if (mSlotSize_U32 != 0) {
        mUsed_U32 -= mSlotSize_U32;
        mRead_U32 = mRead_U32 + 4 + mSlotSize_U32 >= mSize_U32 ? 0 : mRead_U32 + 4 + mSlotSize_U32;
    } else {
        mUsed_U32 -= header;
        mRead_U32 = Advance(payload, header);
    }
    --mNbElement_U32;
    return WYX_ERR_NO_ERROR;
}

unsigned int WyxRawCircularBuffer::PopBuffer(unsigned int* size, unsigned char* buffer)
{
    if (size == nullptr || buffer == nullptr || !mUsable_B)
        return WYX_ERR_EINVAL;
    Enter();
    const unsigned int rc = Remove(true, size, buffer);
    Leave();
    return rc;
}

unsigned int WyxRawCircularBuffer::Skip()
{
    if (!mUsable_B)
        return WYX_ERR_EINVAL;
    Enter();
    const unsigned int rc = Remove(false, nullptr, nullptr);
    Leave();
    return rc;
}

unsigned int WyxRawCircularBuffer::Peek(unsigned int index, unsigned int* size, unsigned char* buffer)
{
    if (size == nullptr || buffer == nullptr || !mUsable_B)
        return WYX_ERR_EINVAL;
    Enter();
    if (index >= mNbElement_U32) {
        Leave();
        return WYX_ERR_EMPTY;
    }
    std::uint32_t position = mRead_U32;
    // Elements have no index, so the walk goes from header to header and takes longer the higher
    // the index. The mark is masked off, so a locked element on the way is passed over by its
    // length.
    for (unsigned int i = 0; i < index; ++i) {
        const std::uint32_t length = ReadHeader(position) & ~RESERVED;
        if (mSlotSize_U32 != 0)
            position = position + 4 + mSlotSize_U32 >= mSize_U32 ? 0 : position + 4 + mSlotSize_U32;
        else
            position = Advance(Advance(position, 4), length);
    }
    const std::uint32_t header = ReadHeader(position);
    if ((header & RESERVED) != 0) {
        Leave();
        return WYX_ERR_BAD_HEADER;
    }
    // Unlike a pop, a short buffer is no error here: it gets the first bytes, and the size
    // returned is the number copied.
    const std::uint32_t n = *size < header ? *size : header;
    CopyOut(Advance(position, 4), buffer, n);
    *size = n;
    Leave();
    return WYX_ERR_NO_ERROR;
}

// Only the bookkeeping is cleared, not the bytes. Space handed out by LockBuffer before this may
// be overwritten by later pushes.
unsigned int WyxRawCircularBuffer::Reset()
{
    Enter();
    mNbElement_U32 = 0;
    mWrite_U32 = 0;
    mRead_U32 = 0;
    mUsed_U32 = 0;
    mPeak_U32 = 0;
    Leave();
    return WYX_ERR_NO_ERROR;
}

unsigned int WyxRawCircularBuffer::LockBuffer(unsigned int size, unsigned int* size1, unsigned char** data1,
                                              unsigned int* size2, unsigned char** data2)
{
    // The size has to stay below RESERVED because both share the header word.
    if (size1 == nullptr || data1 == nullptr || size2 == nullptr || data2 == nullptr || size == 0 ||
        size >= RESERVED || !mUsable_B)
        return WYX_ERR_EINVAL;
    *size1 = 0;
    *size2 = 0;
    *data1 = nullptr;
    *data2 = nullptr;
    Enter();
    // A lack of room is reported as WYX_ERR_EINVAL here, whereas PushBuffer answers WYX_ERR_FULL.
    if (!Fits(size)) {
        Leave();
        return WYX_ERR_EINVAL;
    }
    WriteHeader(mWrite_U32, size | RESERVED);
    const std::uint32_t payload = Advance(mWrite_U32, 4);
    *data1 = mpData_U8 + payload;
    // A payload across the end is returned as two pieces: 20 bytes at position 40 of 48 give 8 in
    // the first and 12 in the second, from the start of the storage. In the other case the second
    // stays null and 0.
    if (mSlotSize_U32 == 0 && size > mSize_U32 - payload) {
        *size1 = mSize_U32 - payload;
        *data2 = mpData_U8;
        *size2 = size - *size1;
    } else {
        *size1 = size;
    }
    // The space is taken before the caller has filled it, so the next push goes behind it and
    // GetNbElement already counts it.
    Commit(payload, size);
    Leave();
    return WYX_ERR_NO_ERROR;
}

// Steps 4 bytes back from a payload: payload position 2 in 48 bytes gives (2 + 48 - 4) % 48 = 46.
std::uint32_t WyxRawCircularBuffer::HeaderBefore(std::uint32_t payload) const
{
    // The header may have been split across the end of the storage.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(payload) + mSize_U32 - 4) % mSize_U32);
}

unsigned int WyxRawCircularBuffer::UnlockBuffer(const unsigned char* data, unsigned int size)
{
    if (!mUsable_B || data == nullptr || size == 0 || data < mpData_U8 || data >= mpData_U8 + mSize_U32 ||
        static_cast<std::uint64_t>(data - mpData_U8) + size > mSize_U32 + static_cast<std::uint64_t>(mSize_U32))
        return WYX_ERR_EINVAL;
    Enter();
    // The pointer has to be the first piece from LockBuffer, as the header is looked for right in
    // front of it.
    const std::uint32_t header = HeaderBefore(static_cast<std::uint32_t>(data - mpData_U8));
    const std::uint32_t value = ReadHeader(header);
    unsigned int rc = WYX_ERR_NO_ERROR;
    // Unlocking the same element twice ends here, since the first call cleared the mark. A size
    // above the locked one leaves the element locked; a smaller one is accepted, but the header
    // keeps the full locked length.
    if ((value & RESERVED) == 0)
        rc = WYX_ERR_BAD_HEADER;
    else if ((value & ~RESERVED) < size)
        rc = WYX_ERR_OVERFLOW;
    else
        WriteHeader(header, value & ~RESERVED);
    Leave();
    return rc;
}

unsigned int WyxRawCircularBuffer::GetNbElement()
{
    Enter();
    const unsigned int n = mNbElement_U32;
    Leave();
    return n;
}

unsigned int WyxRawCircularBuffer::GetNbByteUsed()
{
    Enter();
    const unsigned int n = mUsed_U32;
    Leave();
    return n;
}

unsigned int WyxRawCircularBuffer::GetPeak()
{
    Enter();
    const unsigned int n = mPeak_U32;
    Leave();
    return n;
}
