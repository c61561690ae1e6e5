// Height fields of the physics kit: the samples copied into the layout
// Bullet reads, and the Bullet height-field shape placed so that sample
// (0, 0) sits at the kit shape's pose.

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace physkit
{

namespace
{

// Copies a caller's grid of samples into arrays that Bullet can read in place, and builds
// height-field shapes over them. CreateHeightField and LoadFromDesc both validate the descriptor
// and then make a fresh copy, so the caller's memory is not needed afterwards. Heights are stored
// transposed while materials keep the caller's order, and each reader has to use the matching
// index. The copy is shared and constant, so shapes go on using it whatever happens to the handle.
std::atomic<int> s_HeightFieldCount(0);

HeightFieldSample SampleAt(const HeightFieldDesc& desc, uint32_t index)
{
    HeightFieldSample sample;
    // Copied byte by byte because a caller's stride need not keep the samples aligned.
    std::memcpy(&sample, static_cast<const uint8_t*>(desc.samples) + size_t(index) * desc.sampleStride,
                sizeof(sample));
    return sample;
}

std::shared_ptr<const HeightFieldData> CopySamples(const HeightFieldDesc& desc)
{
    auto data = std::make_shared<HeightFieldData>();
    data->rows = desc.rows;
    data->columns = desc.columns;
    const size_t count = size_t(desc.rows) * desc.columns;
    data->heights.resize(count);
    data->material0.resize(count);
    data->material1.resize(count);
    // Each starts at the opposite end of the range of short, so the first sample replaces both.
    short lowest = 0x7FFF;
    short highest = -0x8000;
    for (uint32_t i = 0; i < desc.rows; ++i)
    {
        for (uint32_t j = 0; j < desc.columns; ++j)
        {
            const size_t index = size_t(i) * desc.columns + j;
            const HeightFieldSample sample = SampleAt(desc, uint32_t(index));
            // Rows and columns trade places here. In a field of 2 rows and 3 columns, sample (1,
            // 0) has index 3, but its height goes to slot 0 * 2 + 1 = 1.
            data->heights[size_t(j) * desc.rows + i] = sample.height;
            data->material0[index] = sample.materialIndex0AndTessellation;
            data->material1[index] = sample.materialIndex1;
            lowest = std::min(lowest, sample.height);
            highest = std::max(highest, sample.height);
        }
    }
    data->lowest = lowest;
    data->highest = highest;
    return data;
}

bool CheckDesc(const HeightFieldDesc& desc, const char* operation)
{
    if (desc.IsValid())
        return true;
    KIT_ERROR(kErrorInvalidParameter, operation);
    return false;
}

} // namespace

bool HeightFieldDesc::IsValid() const
{
    // Bullet indexes the grid with int: the sample count must fit one.
    return rows >= 2 && columns >= 2 && uint64_t(rows) * columns <= 0x7FFFFFFFu && format == kHeightFieldS16TM &&
           sampleStride >= sizeof(HeightFieldSample) && samples != nullptr;
}

// An even part takes the quad's first material and an odd one its second: part 5, index 3 is row
// 2, column 3, read from material1. Numbers outside the grid give material 0, and the mask strips
// the tessellation flag.
int HeightFieldData::TriangleMaterial(int partId, int triangleIndex) const
{
    // Bullet names a quad's triangles (2 x row + which, column).
    const int row = partId / 2;
    if (partId < 0 || triangleIndex < 0 || uint32_t(row) >= rows || uint32_t(triangleIndex) >= columns)
        return 0;
    const size_t index = size_t(row) * columns + size_t(triangleIndex);
    return ((partId & 1) == 0 ? material0[index] : material1[index]) & kHeightFieldMaterialMask;
}

int ShapeImpl::HeightFieldMaterial(int partId, int triangleIndex) const
{
    // The samples hold only 7 bits, so the shape supplies the rest: material 3 with high bits 0x80
    // becomes 0x83.
    return heightData->TriangleMaterial(partId, triangleIndex) | materialIndexHighBits;
}

void ShapeImpl::BuildHeightFieldShape()
{
    const HeightFieldData& data = *heightData;
    const float lowest = data.lowest * heightScale;
    const float highest = data.highest * heightScale;
    // Bullet keeps the pointer to the heights, so heightData must outlive this shape. The flag of
    // sample (0, 0) alone decides how every quad is split.
    btCollisionShape* field = NewMeteredHeightField(int(data.rows), int(data.columns), data.heights.data(),
                                                    heightScale, lowest, highest, data.Tessellated());
    // The height axis stays at 1 because heightScale was already passed to the shape; scaling it
    // here would apply it twice.
    field->setLocalScaling(btVector3(rowScale, 1.0f, columnScale));
    collisionShape.reset(field);
    // Bullet centres the grid on its bounds.
    leafOffset.setIdentity();
    // Moves the shape by half its extent, which brings sample (0, 0) back to the pose: 5 rows at a
    // scale of 2 shift by 0.5 * 4 * 2 = 4.
    leafOffset.setOrigin(btVector3(0.5f * float(data.rows - 1) * rowScale, 0.5f * (lowest + highest),
                                   0.5f * float(data.columns - 1) * columnScale));
}

HeightField* CreateHeightField(const HeightFieldDesc& desc)
{
    if (!CheckDesc(desc, "CreateHeightField: invalid height-field descriptor."))
        return nullptr;
    HeightFieldImpl* field = new HeightFieldImpl();
    field->data = CopySamples(desc);
    ++s_HeightFieldCount;
    return field;
}

void ReleaseHeightField(HeightField* field)
{
    if (field == nullptr)
        return;
    delete &Impl(field);
    --s_HeightFieldCount;
}

int GetHeightFieldCount()
{
    return s_HeightFieldCount;
}

uint32_t HeightField::GetRows() const
{
    return Impl(this).data->rows;
}

uint32_t HeightField::GetColumns() const
{
    return Impl(this).data->columns;
}

// Undoes the split made by CopySamples, reading the height by column first and the materials by
// row first. A position outside the grid gives a sample of zeros.
HeightFieldSample HeightField::GetSample(uint32_t row, uint32_t column) const
{
    const HeightFieldData& data = *Impl(this).data;
    if (row >= data.rows || column >= data.columns)
        return HeightFieldSample{0, 0, 0};
    const size_t index = size_t(row) * data.columns + column;
    return HeightFieldSample{data.heights[size_t(column) * data.rows + row], data.material0[index],
                             data.material1[index]};
}

bool HeightField::LoadFromDesc(const HeightFieldDesc& desc)
{
    if (!CheckDesc(desc, "HeightField::LoadFromDesc: invalid height-field descriptor."))
        return false;
    // Swaps in a new copy rather than editing the old one, so shapes already built keep the
    // samples they were made with.
    Impl(this).data = CopySamples(desc);
    return true;
}

} // namespace physkit
