// Placeholder: the model and its loading code.
#ifndef ZLV_INFMODEL_H
#define ZLV_INFMODEL_H
int InfModelPlaceholder(void);
#endif
