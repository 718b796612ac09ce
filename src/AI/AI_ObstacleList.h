#pragma once

// The AI task's list of obstacles. The task makes and frees it with itself;
// nothing fills it or reads it yet.
class AI_ObstacleList {};
