#pragma once

namespace Vantor
{

// The default fused call of a valve law: its single operations, one after another, so the
// values are bit for bit theirs. Laws that share subexpressions override the fused call.
template <typename Law>
void gatherLawCall(const Law& law, double vg, double vk, double vp, double& i, double& didVg, double& didVk,
                   double& didVp) noexcept
{
    i = law.current(vg, vk, vp);
    didVg = law.dIdVg(vg, vk, vp);
    didVk = law.dIdVk(vg, vk, vp);
    didVp = law.dIdVp(vg, vk, vp);
}

// The same for the pentode laws, which also take the screen voltage.
template <typename Law>
void gatherLawCall(const Law& law, double vg, double vk, double vg2, double vp, double& i, double& didVg, double& didVk,
                   double& didVg2, double& didVp) noexcept
{
    i = law.current(vg, vk, vg2, vp);
    didVg = law.dIdVg(vg, vk, vg2, vp);
    didVk = law.dIdVk(vg, vk, vg2, vp);
    didVg2 = law.dIdVg2(vg, vk, vg2, vp);
    didVp = law.dIdVp(vg, vk, vg2, vp);
}

} // namespace Vantor
