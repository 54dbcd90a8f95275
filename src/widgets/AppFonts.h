#pragma once

// The forms ask for the font "微软雅黑"; where it is missing, a CJK font of the system stands in.
void InstallFontSubstitutes();
