#include "engagement.h"

bool describesShot(const Engagement& e, Vector3 offset)
{
    return finite(e.target) && finite(e.targetVelocity) && finite(e.shooterVelocity) && finite(offset) &&
           std::isfinite(e.dragCoefficient) && e.dragCoefficient >= 0 && e.muzzleSpeed > 0 &&
           e.muzzleSpeed < fastestSpeed && length(e.targetVelocity) < fastestSpeed &&
           length(e.shooterVelocity) < fastestSpeed && length(e.target) > 0;
}
