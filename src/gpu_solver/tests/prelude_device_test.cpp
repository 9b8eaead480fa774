// The double-single prelude run on the device itself: the error-free
// transformations must be exact there whatever its fma does, and the ds
// operations about 2^-44 accurate.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "bind_groups.hpp"
#include "command_stream.hpp"
#include "device_buffer.hpp"
#include "gpu_context.hpp"

namespace korvel::gpu {
namespace {

#include "prelude_probe.spv.h"

struct DsValue {
  float hi, lo;
  double value() const { return static_cast<double>(hi) + static_cast<double>(lo); }
};

DsValue pack(double x) {
  const float hi = static_cast<float>(x);
  return {hi, static_cast<float>(x - static_cast<double>(hi))};
}

struct ProbeCase {
  DsValue a, b;
};

// two_sum, quick_two_sum, two_prod, ds_add, ds_mul, ds_div for each case.
using ProbeResults = std::array<DsValue, 6>;

std::vector<ProbeResults> runOnDevice(const std::vector<ProbeCase>& cases) {
  auto instance = GpuInstance::create(nullptr);
  if (!instance) throw std::runtime_error("no Vulkan instance");
  auto adapter = instance->chooseAdapter();
  if (!adapter) throw std::runtime_error("no Vulkan device");
  GpuDevice device(*instance, *adapter);
  const VkBufferUsageFlags usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  DeviceBuffer input(device, sizeof(ProbeCase) * cases.size(), usage, BufferPlace::Staging, "cases");
  DeviceBuffer output(device, sizeof(ProbeResults) * cases.size(), usage, BufferPlace::Staging, "results");
  input.write(std::as_bytes(std::span(cases)));
  ComputeKernel probe(device, KernelCode{"prelude_probe", prelude_probe_spirv, 2});
  BindGroupPool pool(device, 1, 2);
  VkDescriptorSet group = pool.bind(probe, {&input, &output});
  CommandStream stream(device);
  stream.begin();
  stream.dispatch(probe, group, static_cast<std::uint32_t>((cases.size() + 63) / 64));
  stream.submitAndWait();
  std::vector<ProbeResults> results(cases.size());
  DeviceBuffer::ReadMapping view(output);
  std::memcpy(results.data(), view.bytes().data(), sizeof(ProbeResults) * results.size());
  return results;
}

std::vector<ProbeCase> probeCases() {
  std::vector<ProbeCase> cases = {
      // (1 + 2^-12)² = 1 + 2^-11 + 2^-24: the last bit is exactly what an
      // unfused fma loses.
      {pack(1.0 + 0x1p-12), pack(1.0 + 0x1p-12)},
      {pack(1.0 / 3.0), pack(3.0)},
      {pack(1e10), pack(-1e10 + 1.0)},
      {pack(123.456789012345), pack(-0.000987654321)},
      {pack(-7.0), pack(1.0 / 7.0)},
  };
  std::mt19937_64 random(20240607);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::bernoulli_distribution negative(0.5);
  auto draw = [&] { return (negative(random) ? -1 : 1) * std::ldexp(mantissa(random), exponent(random)); };
  for (int i = 0; i < 2000; ++i) cases.push_back({pack(draw()), pack(draw())});
  return cases;
}

TEST(PreludeOnDevice, ErrorFreeTransformationsAreExactAndDsOperationsAccurate) {
  const std::vector<ProbeCase> cases = probeCases();
  const std::vector<ProbeResults> results = runOnDevice(cases);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ProbeCase& c = cases[i];
    const ProbeResults& r = results[i];
    const double ah = c.a.hi, bh = c.b.hi;
    // A float sum or product is exact in a double, so these must match exactly.
    EXPECT_EQ(r[0].value(), ah + bh) << "two_sum, case " << i;
    EXPECT_EQ(r[0].hi, static_cast<float>(ah + bh)) << "two_sum, case " << i;
    if (std::fabs(ah) >= std::fabs(bh)) {
      EXPECT_EQ(r[1].value(), ah + bh) << "quick_two_sum, case " << i;
    }
    EXPECT_EQ(r[2].value(), ah * bh) << "two_prod, case " << i;
    EXPECT_EQ(r[2].hi, static_cast<float>(ah * bh)) << "two_prod, case " << i;

    const double a = c.a.value(), b = c.b.value();
    const double sum = a + b, product = a * b, quotient = a / b;
    // ds_add is accurate relative to its operands (cancellation is exact).
    EXPECT_LE(std::fabs(r[3].value() - sum), (std::fabs(a) + std::fabs(b)) * 0x1p-44) << "ds_add, case " << i;
    EXPECT_LE(std::fabs(r[4].value() - product), std::fabs(product) * 0x1p-44) << "ds_mul, case " << i;
    EXPECT_LE(std::fabs(r[5].value() - quotient), std::fabs(quotient) * 0x1p-43) << "ds_div, case " << i;
  }
  // The first case's product has an error term an unfused fma would lose.
  EXPECT_NE(results[0][2].lo, 0.0f);
}

}  // namespace
}  // namespace korvel::gpu
