#pragma once
#include "core/CPSettings.h"

// The screenWidth and screenHeight settings for the life of the object,
// put back as they were afterwards.
struct ScreenSize {
    ScreenSize(int w, int h) : oldW(screenWidth), oldH(screenHeight)
    {
        screenWidth = w;
        screenHeight = h;
    }
    ~ScreenSize()
    {
        screenWidth = oldW;
        screenHeight = oldH;
    }
    ScreenSize(const ScreenSize&) = delete;
    ScreenSize& operator=(const ScreenSize&) = delete;
    int oldW, oldH;
};
