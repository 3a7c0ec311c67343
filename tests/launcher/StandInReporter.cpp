// SPDX-License-Identifier: MIT
// Stands in for the reporter where only the start matters: ends at once with a code of its own.
int main()
{
    return 7;
}
