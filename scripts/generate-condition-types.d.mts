export const CONDITION_TYPES_DATA: string;
export const CONDITION_TYPES_MODULE: string;
export function conditionTypesModule(data: { types: { word: string; enumerator: string }[] }): string;
