#pragma once

#include <QString>

// Path of Lossless Scaling's Lossless.dll (Steam app 993090), or empty when it is not installed.
QString findLosslessDll();
