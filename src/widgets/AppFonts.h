#pragma once

// The forms ask for the font "微软雅黑"; where it is missing, a CJK font of the system stands in.
void InstallFontSubstitutes();

// Text is drawn with each font's own hinting, as on Windows. The light auto-hinter that fontconfig often
// asks for on Linux first reads some hundreds of sample glyphs of a CJK font to find its alignment zones,
// which takes about 1.6 MB of the font file into memory at start-up for the few characters of the login page.
void UseFontOwnHinting();
