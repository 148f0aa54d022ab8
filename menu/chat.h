// The kit's chat hooks: the caller's screen is kept while the sysop chats and given back after.
#ifndef GATEWELL_MENU_CHAT_H
#define GATEWELL_MENU_CHAT_H

void SaveScreenBeforeChat();
void RestoreScreenAfterChat();

#endif
