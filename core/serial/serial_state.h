#pragma once
// State of the COM channels (options, receive buffers, the drivers behind them).
struct SerialState {};
